#pragma once

#include <bindings/ScopedConnection.h>

#include <functional>

namespace Lumora {
class StereoCamera;
}

namespace tvk::lumora {

// Runs an update whenever the focus plane of a stereo camera may have moved: on a change of its
// centre view, its centre projection or its convergence distance. Following another camera (or
// none) drops the old connections, and so does destroying the tracker.
class FocusPlaneTracker
{
public:
    explicit FocusPlaneTracker(std::function<void()> update);

    void follow(Lumora::StereoCamera* camera);

private:
    std::function<void()> m_update;
    OxBindings::ScopedConnection m_projectionConnection;
    OxBindings::ScopedConnection m_viewConnection;
    OxBindings::ScopedConnection m_convergenceConnection;
};

} // namespace tvk::lumora
