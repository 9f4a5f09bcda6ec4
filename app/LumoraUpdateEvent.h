#pragma once

#include <QEvent>

// The event by which the Qt loop runs the foundation loop once; its type is registered with Qt
// before main runs.
class LumoraUpdateEvent : public QEvent
{
public:
    static const QEvent::Type eventType;

    LumoraUpdateEvent() : QEvent(eventType) {}
};
