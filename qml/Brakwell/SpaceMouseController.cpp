/*
 * Stores each 3D-mouse value and emits its signal, carrying the new value, only when it differs
 * from the old one, so writing the same value back ends there.
 */
#include "SpaceMouseController.h"

#include "ValueStore.h"

using ValueStore::storeIfChanged;

void SpaceMouseController::setEnabled(bool enabled)
{
    if (storeIfChanged(m_enabled, enabled))
        Q_EMIT enabledChanged(m_enabled);
}

void SpaceMouseController::setSensitivity(float sensitivity)
{
    if (storeIfChanged(m_sensitivity, sensitivity))
        Q_EMIT sensitivityChanged(m_sensitivity);
}

void SpaceMouseController::setTracking(bool tracking)
{
    if (storeIfChanged(m_tracking, tracking))
        Q_EMIT trackingChanged(m_tracking);
}
