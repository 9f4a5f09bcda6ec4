/*
 * Drives the engine from inside Qt's event loop: the constructor posts the first update event and
 * each one handled posts its successor, so the chain needs no timer.
 */
#include <app/LumoraGuiApplication.h>

#include <app/LumoraUpdateEvent.h>

#include <OxGui/AbstractGuiPlatformIntegration.h>

const QEvent::Type LumoraUpdateEvent::eventType = static_cast<QEvent::Type>(QEvent::registerEventType());

LumoraGuiApplication::LumoraGuiApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    postUpdateEvent();
}

// The foundation application goes first, with the Qt base still alive (member before base).
LumoraGuiApplication::~LumoraGuiApplication() = default;

bool LumoraGuiApplication::event(QEvent* event)
{
    if (event->type() == LumoraUpdateEvent::eventType) {
        m_guiApplication.processEvents(0);
        postUpdateEvent();
    }
    return QApplication::event(event);
}

void LumoraGuiApplication::postUpdateEvent()
{
    // Qt takes ownership of a posted event and deletes it after delivery.
    QCoreApplication::postEvent(this, new LumoraUpdateEvent(), 0);
}
