#pragma once

#include <OxFoundation/Event.h>
#include <OxFoundation/Object.h>

#include <functional>
#include <string>
#include <vector>

// An Object that records the events it is given (as receiver or as filter) into a shared log.
class Recorder : public OxFoundation::Object
{
public:
    Recorder(std::vector<std::string>& log, std::string name) : m_log(log) { objectName = std::move(name); }

    void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override
    {
        m_log.push_back(objectName + (target == this ? "" : "@filter") + ":" + std::to_string(event->type));
        if (onEvent)
            onEvent(target, event);
        if (target == this || event->type == OxFoundation::Event::DeferredDelete)
            Object::event(target, event);
    }

    std::function<void(OxFoundation::EventReceiver*, OxFoundation::Event*)> onEvent;

private:
    std::vector<std::string>& m_log;
};
