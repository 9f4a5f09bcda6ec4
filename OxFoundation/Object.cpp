#include <OxFoundation/Object.h>

#include <OxFoundation/Event.h>
#include <OxUtils/Logging.h>

#include <algorithm>

namespace OxFoundation {

Object::~Object()
{
    leaveParent();

    try {
        destroyed.emit(this);
    } catch (...) {
        OX_ERROR(spdlog::default_logger(), "OxFoundation::Object::~Object",
                 "Exception caught in ~Object({}) during Object::destroyed emission. Ignoring.", objectName);
    }

    while (!m_children.empty()) {
        Object* child = m_children.back().get();
        try {
            childRemoved.emit(this, child);
        } catch (...) {
            OX_ERROR(
                spdlog::default_logger(), "OxFoundation::Object::~Object",
                "Exception thrown in ~Object on Object::childRemoved ({}) for child object {}. Ignoring.",
                objectName, child->objectName);
        }
        // Take the child out before destroying it, so it finds itself no longer listed and a slot
        // that changes the children meanwhile cannot make us destroy the wrong one.
        const auto position = std::find_if(m_children.begin(), m_children.end(),
                                           [child](const auto& entry) { return entry.get() == child; });
        if (position == m_children.end())
            continue;
        std::unique_ptr<Object> owned = std::move(*position);
        m_children.erase(position);
        owned.reset();
    }
}

void Object::leaveParent()
{
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    const auto position = std::find_if(siblings.begin(), siblings.end(),
                                       [this](const auto& entry) { return entry.get() == this; });
    if (position == siblings.end())
        return;
    try {
        m_parent->childRemoved.emit(m_parent, this);
    } catch (...) {
        OX_ERROR(spdlog::default_logger(), "OxFoundation::Object::~Object",
                 "Exception thrown in ~Object on Object::childRemoved ({}) for child object {}. Ignoring.",
                 m_parent->objectName, objectName);
    }
    // The slot may have changed the list; look again. We are being destroyed already, so the
    // entry must only let go, not delete.
    const auto current = std::find_if(siblings.begin(), siblings.end(),
                                      [this](const auto& entry) { return entry.get() == this; });
    if (current != siblings.end()) {
        (void)current->release();
        siblings.erase(current);
    }
}

void Object::event(EventReceiver* target, Event* event)
{
    if (target != this)
        return;
    if (event->type == Event::None) {
        handleType1Event(event);
    } else if (event->type == Event::DeferredDelete) {
        delete this;
        return;
    } else if (event->type >= Event::UserType) {
        userEvent(event);
    }
}

void Object::handleType1Event(Event*) {}

void Object::userEvent(Event*) {}

} // namespace OxFoundation
