#pragma once

#include <glm/glm.hpp>

#include <limits>
#include <optional>

// The engine's geometry helpers. Conventions for the whole engine: column-major matrices
// (m[column][row]), right-handed view space looking along -Z, Vulkan clip space with depth 0..1
// and the Y row negated so that view-space +Y ends at the top of the framebuffer.
namespace Lumora::MathUtils {

struct AABB
{
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    // Touching boxes intersect.
    bool intersects(const AABB& other) const;

    bool operator==(const AABB&) const = default;
};

struct Sphere
{
    glm::vec3 center{0.0f};
    float radius = 0.0f;

    bool operator==(const Sphere&) const = default;
};

struct Segment
{
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};

    bool operator==(const Segment&) const = default;
};

// Stands for the segment origin .. origin + direction * length; direction is expected to be unit.
struct Ray
{
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};
    float length = std::numeric_limits<float>::infinity();

    Segment toSegment() const;

    bool operator==(const Ray&) const = default;
};

// Projection builders; rightHanded false mirrors the result in z (third column negated).
glm::mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                       bool rightHanded);
glm::mat4 frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                  bool rightHanded);
glm::mat4 perspective(float verticalFieldOfView, float aspectRatio, float nearPlane, float farPlane,
                      bool rightHanded);

// Viewport is (x, y, width, height); window z is the 0..1 depth.
glm::vec3 project(const glm::vec3& point, const glm::mat4& view, const glm::mat4& projection,
                  const glm::vec4& viewport);
glm::vec3 unproject(const glm::vec3& window, const glm::mat4& view, const glm::mat4& projection,
                    const glm::vec4& viewport);

// The ray from the near to the far plane through a window position strictly inside the
// viewport; any other position gives the default ray (zero direction, infinite length).
Ray rayFromWindowPoint(const glm::vec2& position, const glm::vec4& viewport, const glm::mat4& view,
                       const glm::mat4& projection);

// Distance from the origin to the sphere along the (unit) direction, 0 when the origin is
// inside, -1 on a miss. The ray's length is not consulted.
float raySphereIntersection(const Ray& ray, const Sphere& sphere);

// Single-sided: hits only a segment coming from the side (b - a) x (c - a) points to. Returns the
// barycentric weights (u, v, w) of a, b, c and writes the fraction of the segment to t.
std::optional<glm::vec3> segmentTriangleIntersection(const Ray& ray, const glm::vec3& a, const glm::vec3& b,
                                                     const glm::vec3& c, float& t);

// Matrix first: these serve as the operators of property bindings.
AABB transformAABB(const glm::mat4& matrix, const AABB& box);
Sphere transformSphere(const glm::mat4& matrix, const Sphere& sphere);

glm::vec4 normalizePlane(const glm::vec4& plane);

} // namespace Lumora::MathUtils
