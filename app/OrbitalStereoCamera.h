#pragma once

#include <app/StereoCamera.h>

namespace tvk {

// A stereo camera that orbits about `orbitCenter` and dollies toward `target`.
class OrbitalStereoCamera : public StereoCamera
{
public:
    // Rotates the eye about `orbitCenter` by -yaw about the world's vertical axis and by pitch
    // (radians, applied first) about the camera's horizontal axis. Returns true when the up
    // vector turned over.
    bool orbit(float yaw, float pitch);
    // Moves the eye toward `target` by `distance` world units (away when negative).
    void dolly(float distance);

    OxBindings::Property<glm::vec3> orbitCenter{glm::vec3(0.0f)};
};

} // namespace tvk
