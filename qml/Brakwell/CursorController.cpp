/*
 * Keeps the 3D cursor's settings and signals their changes, with cursor type and display mode
 * translated into the renderer's enums. A changed value is stored, announced and saved, but hue
 * and tint are coupled: a new hue also replaces the tint, while a new tint leaves the hue alone.
 * Saving is held off until the constructor has loaded everything.
 */
#include "CursorController.h"

#include "ValueStore.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

using ValueStore::storedFloat;
using ValueStore::storeIfChanged;

CursorController::CursorController(QObject* parent) : QObject(parent)
{
    load();
    m_loaded = true;
}

// Limits the hue to 0 to 359 and drops the fraction, so 400 gives 359 and 200.7 gives 200.
// Saturation, value and alpha are the same for every hue.
QColor CursorController::tintForHue(float hue)
{
    // Converting a NaN to int is undefined: a hue that is not a number tints as the default.
    const float known = std::isnan(hue) ? kDefaultHue : hue;
    return QColor::fromHsv(static_cast<int>(std::clamp(known, 0.0f, 359.0f)), 200, 255, 255);
}

void CursorController::load()
{
    QSettings settings;
    setCursorType(static_cast<CursorType>(settings.value("cursor/cursor_type", 0).toInt()));
    setDisplayMode(static_cast<CursorDisplayMode>(
        settings.value("cursor/display_mode", static_cast<int>(CursorDisplayMode::ThreeDimensionalOnly))
            .toInt()));
    setScaleFactor(storedFloat(settings, "cursor/scale_factor", 1.0f));
    // With the default hue of 167 stored, setHue() below sees no change and this tint stands; with
    // 200 stored, tintForHue(200) takes its place.
    setCursorTint(settings.value("cursor/cursor_tint", tintForHue(kDefaultHue)).value<QColor>());
    // The hue loads after the tint: a stored hue other than the default recomputes the tint.
    setHue(storedFloat(settings, "cursor/cursor_hue", kDefaultHue));
}

void CursorController::save() const
{
    if (!m_loaded)
        return;
    QSettings settings;
    settings.setValue("cursor/cursor_type", m_cursorType);
    settings.setValue("cursor/display_mode", m_displayMode);
    settings.setValue("cursor/scale_factor", m_scaleFactor);
    settings.setValue("cursor/cursor_tint", m_tint);
    settings.setValue("cursor/cursor_hue", m_hue);
}

void CursorController::setCursorType(CursorType value)
{
    if (storeIfChanged(m_cursorType, static_cast<int>(value))) {
        // Cast by number, so the enum of this class and the tvk one must agree value for value.
        Q_EMIT cursorChanged(static_cast<tvk::CursorType>(m_cursorType));
        save();
    }
}

void CursorController::setDisplayMode(CursorDisplayMode value)
{
    if (storeIfChanged(m_displayMode, static_cast<int>(value))) {
        Q_EMIT displayModeChanged(static_cast<tvk::CursorDisplayMode>(m_displayMode));
        save();
    }
}

void CursorController::setScaleFactor(float value)
{
    if (storeIfChanged(m_scaleFactor, value)) {
        Q_EMIT cursorScaleChanged(m_scaleFactor);
        save();
    }
}

void CursorController::setHue(float value)
{
    if (!storeIfChanged(m_hue, value))
        return;
    Q_EMIT cursorHueChanged(m_hue);
    // The tint follows the hue; the whole group is then saved once more either way.
    setCursorTint(tintForHue(m_hue));
    save();
}

void CursorController::setCursorTint(const QColor& value)
{
    if (storeIfChanged(m_tint, value)) {
        Q_EMIT cursorTintChanged(m_tint);
        save();
    }
}

// Writes the field directly: every branch moves to a different value, so the signal and the save
// need no check for a change.
void CursorController::cycleDisplayMode()
{
    switch (static_cast<CursorDisplayMode>(m_displayMode)) {
    case CursorDisplayMode::Both:
        m_displayMode = static_cast<int>(CursorDisplayMode::ThreeDimensionalOnly);
        break;
    case CursorDisplayMode::ThreeDimensionalOnly:
        m_displayMode = static_cast<int>(CursorDisplayMode::SystemCursorOnly);
        break;
    default:
        m_displayMode = static_cast<int>(CursorDisplayMode::Both);
        break;
    }
    Q_EMIT displayModeChanged(static_cast<tvk::CursorDisplayMode>(m_displayMode));
    save();
}
