/*
 * Keeps three connections to one camera and passes their signals to a single stored callback.
 */
#include <renderer/lumora/FocusPlaneTracker.h>

#include <Lumora/gui/StereoCamera.h>

#include <utility>

namespace tvk::lumora {

FocusPlaneTracker::FocusPlaneTracker(std::function<void()> update) : m_update(std::move(update)) {}

// Only connects: the callback first runs at the next change. The connections capture this, so a
// tracker must not change its address while it follows a camera.
void FocusPlaneTracker::follow(Lumora::StereoCamera* camera)
{
    m_projectionConnection = OxBindings::ConnectionHandle();
    m_viewConnection = OxBindings::ConnectionHandle();
    m_convergenceConnection = OxBindings::ConnectionHandle();
    if (!camera)
        return;
    m_projectionConnection = camera->lens()->centerProjectionMatrix.valueChanged().connect(
        [this](const glm::mat4&) { m_update(); });
    m_viewConnection =
        camera->centerViewMatrix.valueChanged().connect([this](const glm::mat4&) { m_update(); });
    m_convergenceConnection =
        camera->convergenceDistance.valueChanged().connect([this](const float&) { m_update(); });
}

} // namespace tvk::lumora
