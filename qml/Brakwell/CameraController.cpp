/*
 * Holds the stereo camera's settings and writes them to QSettings as they change. A setter stores
 * its value, in some cases after clamping, and if that counts as a change it emits the matching
 * signal and saves the whole group. The constructor ties screen height, viewing distance and the
 * physical-dimension flag to the field-of-view calculation before it loads, so loading takes the
 * same path as a later change. Until loading is finished, save() does nothing.
 */
#include "CameraController.h"

#include "ValueStore.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

using ValueStore::clampFinite;
using ValueStore::storedFloat;
using ValueStore::storeIfChanged;
using ValueStore::storeIfFuzzyChanged;

CameraController::CameraController(QObject* parent) : QObject(parent)
{
    // Connected before load(), so that a stored height or distance already runs the calculation.
    // Neither connection looks at m_fovByPhysicalDim: a new height or distance recomputes the
    // field of view with the flag on or off.
    connect(this, &CameraController::screenHeightChanged, this, &CameraController::updateFovFromPhysicalDim);
    connect(this, &CameraController::viewerDistanceChanged, this,
            &CameraController::updateFovFromPhysicalDim);
    // Switching the flag on computes at once from the current height and distance; switching it
    // off leaves the field of view as it stands.
    connect(this, &CameraController::fovByPhysicalDimChanged, this, [this](bool enabled) {
        if (enabled)
            updateFovFromPhysicalDim();
    });
    load();
    // Set last: if it were true during load(), the first setter that changes a value would save
    // the whole group and put defaults over keys not read yet.
    m_loaded = true;
}

void CameraController::load()
{
    // A default-constructed QSettings takes its location from the organization and application
    // names, so these have to be set before this object is created.
    QSettings settings;
    // Screen height, viewer distance and the physical-dimension flag may each recompute the
    // field of view, so they load before it and the stored field of view wins.
    setScreenHeight(storedFloat(settings, "camera/screen_height", kScreenHeightDefault));
    setViewerDistance(storedFloat(settings, "camera/viewer_distance", kViewerDistanceDefault));
    // A stored true computes the field of view here, about 43.6 degrees for height 0.4 and
    // distance 1.0, and setFov() below then puts the stored value in its place.
    setFovByPhysicalDim(settings.value("camera/fov_by_physical_dim", false).toBool());
    setFov(storedFloat(settings, "camera/fov", kFovDefault));
    setEyeDistance(storedFloat(settings, "camera/eye_distance", kEyeDistanceDefault));
    setSeparationBasedOnFocusDistance(
        settings.value("camera/separation_based_on_focus_distance", true).toBool());
    setFocusDistance(storedFloat(settings, "camera/focus_distance", kFocusDistanceDefault));
    setFlipped(settings.value("camera/flipped", false).toBool());
    setAutoFocus(settings.value("camera/auto_focus", true).toBool());
    setShowAutoFocusArea(settings.value("camera/show_auto_focus_area", true).toBool());
    setPopOut(storedFloat(settings, "camera/pop_out", kPopOutDefault));
    // The fallback serves a missing key only: toInt() turns text that is no number into 0, which
    // is ToeIn. Integers outside the enum are kept as they are.
    setStereoMode(static_cast<StereoMode>(
        settings.value("camera/stereo_mode", static_cast<int>(StereoMode::AsymmetricFrustum)).toInt()));
    setDisplayMode(static_cast<DisplayMode>(
        settings.value("camera/display_mode", static_cast<int>(DisplayMode::Stereo)).toInt()));
    setShowFocusPlane(settings.value("camera/show_focus_plane", false).toBool());
    setSeparationBasedOnFocusDistanceDivider(
        settings.value("camera/separation_based_on_focus_distance_divider", kDividerDefault).toInt());
}

void CameraController::save() const
{
    if (!m_loaded)
        return;
    QSettings settings;
    settings.setValue("camera/fov", m_fov);
    settings.setValue("camera/eye_distance", m_eyeDistance);
    settings.setValue("camera/separation_based_on_focus_distance", m_separationBasedOnFocusDistance);
    settings.setValue("camera/focus_distance", m_focusDistance);
    settings.setValue("camera/flipped", m_flipped);
    settings.setValue("camera/auto_focus", m_autoFocus);
    settings.setValue("camera/show_auto_focus_area", m_showAutoFocusArea);
    settings.setValue("camera/screen_height", m_screenHeight);
    settings.setValue("camera/viewer_distance", m_viewerDistance);
    settings.setValue("camera/pop_out", m_popOut);
    settings.setValue("camera/stereo_mode", m_stereoMode);
    settings.setValue("camera/display_mode", m_displayMode);
    settings.setValue("camera/fov_by_physical_dim", m_fovByPhysicalDim);
    settings.setValue("camera/show_focus_plane", m_showFocusPlane);
    settings.setValue("camera/separation_based_on_focus_distance_divider", m_divider);
}

// The factor 57.29578 turns radians into degrees. Height 0.4 at distance 1.0 gives 2 * atan(0.4) =
// 0.761 radians, about 43.6 degrees. Both lengths must be in the same unit, as only their ratio
// counts.
void CameraController::updateFovFromPhysicalDim()
{
    // The full screen height over the viewing distance, in single precision.
    const float fov = 2.0f * std::atan(m_screenHeight / m_viewerDistance) * 57.29578f;
    // A zero height and distance (say, unreadable settings) give NaN: keep the last good value.
    if (!std::isfinite(fov))
        return;
    if (storeIfChanged(m_fov, fov)) {
        Q_EMIT fovChanged(m_fov);
        save();
    }
}

void CameraController::setEyeDistance(float value)
{
    // Clamping comes before the comparison, so asking for 0.8 while 0.5 is held is no change:
    // nothing is emitted or saved.
    if (storeIfChanged(m_eyeDistance, clampFinite(value, 0.001f, 0.5f))) {
        Q_EMIT eyeDistanceChanged(m_eyeDistance);
        save();
    }
}

void CameraController::setFlipped(bool value)
{
    if (storeIfChanged(m_flipped, value)) {
        Q_EMIT flippedChanged(m_flipped);
        save();
    }
}

void CameraController::setSeparationBasedOnFocusDistance(bool value)
{
    if (storeIfChanged(m_separationBasedOnFocusDistance, value)) {
        Q_EMIT separationBasedOnFocusDistanceChanged(m_separationBasedOnFocusDistance);
        save();
    }
}

void CameraController::setSeparationBasedOnFocusDistanceDivider(int value)
{
    if (storeIfChanged(m_divider, value)) {
        Q_EMIT separationBasedOnFocusDistanceDividerChanged(m_divider);
        save();
    }
}

void CameraController::setDisplayMode(DisplayMode value)
{
    if (storeIfChanged(m_displayMode, static_cast<int>(value))) {
        Q_EMIT displayModeChanged(displayMode());
        save();
    }
}

void CameraController::setStereoMode(StereoMode value)
{
    if (storeIfChanged(m_stereoMode, static_cast<int>(value))) {
        Q_EMIT stereoModeChanged(stereoMode());
        save();
    }
}

void CameraController::setAutoFocus(bool value)
{
    if (storeIfChanged(m_autoFocus, value)) {
        Q_EMIT autoFocusChanged(m_autoFocus);
        save();
    }
}

void CameraController::setShowAutoFocusArea(bool value)
{
    if (storeIfChanged(m_showAutoFocusArea, value)) {
        Q_EMIT showAutoFocusAreaChanged(m_showAutoFocusArea);
        save();
    }
}

void CameraController::setShowFocusPlane(bool value)
{
    if (storeIfChanged(m_showFocusPlane, value)) {
        Q_EMIT showFocusPlaneChanged(m_showFocusPlane);
        save();
    }
}

void CameraController::setFocusDistance(float value)
{
    // The fuzzy comparison treats tiny differences as no change, which spares a signal and a
    // settings write for rounding noise in the distance.
    if (storeIfFuzzyChanged(m_focusDistance, clampFinite(value, 0.1f, 100.0f))) {
        Q_EMIT focusDistanceChanged(m_focusDistance);
        save();
    }
}

void CameraController::setPopOut(float value)
{
    if (storeIfChanged(m_popOut, clampFinite(value, -100.0f, 100.0f))) {
        Q_EMIT popOutChanged(m_popOut);
        save();
    }
}

// Takes the value as given, without a clamp. It holds until a new height or distance, or switching
// the physical-dimension flag on, recomputes it.
void CameraController::setFov(float value)
{
    if (storeIfChanged(m_fov, value)) {
        Q_EMIT fovChanged(m_fov);
        save();
    }
}

void CameraController::setFovByPhysicalDim(bool value)
{
    if (storeIfChanged(m_fovByPhysicalDim, value)) {
        Q_EMIT fovByPhysicalDimChanged(m_fovByPhysicalDim);
        save();
    }
}

// Going from 0.4 to 0.5 at distance 1.0 emits screenHeightChanged, whose handler moves the field
// of view to about 53.1 degrees and emits fovChanged, all before the save() here.
void CameraController::setScreenHeight(float value)
{
    if (storeIfChanged(m_screenHeight, value)) {
        Q_EMIT screenHeightChanged(m_screenHeight);
        save();
    }
}

void CameraController::setViewerDistance(float value)
{
    if (storeIfChanged(m_viewerDistance, value)) {
        Q_EMIT viewerDistanceChanged(m_viewerDistance);
        save();
    }
}
