/*
 * Builds projection matrices, carries points between world and window space, and tests rays and
 * segments against spheres and triangles. The functions share no state and pass plain values to
 * each other. Picking starts in rayFromWindowPoint, which unprojects one window position at depth
 * 0 and at depth 1; the resulting unit direction and length are what the two intersection tests
 * expect. The projection builders all finish in handedness, so the z mirroring lives in one place.
 */
#include <Lumora/gui/MathUtils.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Lumora::MathUtils {

namespace {

constexpr float degreesToRadians = 0.017453292f;

// Negating the third column equals negating the input z before projecting, so the visible range
// moves from negative to positive view z.
glm::mat4 handedness(glm::mat4 m, bool rightHanded)
{
    if (!rightHanded)
        m[2] = -m[2];
    return m;
}

// A w of nearly zero leaves the vector undivided instead of producing infinities. A negative w is
// still divided, so a point behind a perspective eye comes out mirrored, not rejected.
glm::vec4 divideByW(const glm::vec4& v)
{
    return std::fabs(v.w) > FLT_EPSILON ? v / v.w : v;
}

} // namespace

bool AABB::intersects(const AABB& other) const
{
    // One axis with a gap is enough to separate the boxes; the strict comparisons let shared faces
    // count as overlap.
    for (int axis = 0; axis < 3; ++axis) {
        if (other.min[axis] > max[axis] || min[axis] > other.max[axis])
            return false;
    }
    return true;
}

Segment Ray::toSegment() const
{
    return {origin, origin + direction * length};
}

glm::mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                       bool rightHanded)
{
    glm::mat4 m(0.0f);
    m[0][0] = 2.0f / (right - left);
    // The divisor is bottom - top, not top - bottom, which gives the negated Y row. Depth is
    // linear: with near 1 and far 101, view z -1 gives 0.01 - 0.01 = 0 and view z -101 gives 1.01
    // - 0.01 = 1.
    m[1][1] = 2.0f / (bottom - top);
    m[2][2] = -1.0f / (farPlane - nearPlane);
    m[3][0] = -(right + left) / (right - left);
    m[3][1] = -(bottom + top) / (bottom - top);
    m[3][2] = -nearPlane / (farPlane - nearPlane);
    m[3][3] = 1.0f;
    return handedness(m, rightHanded);
}

glm::mat4 frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                  bool rightHanded)
{
    glm::mat4 m(0.0f);
    m[0][0] = 2.0f * nearPlane / (right - left);
    m[1][1] = 2.0f * nearPlane / (bottom - top);
    m[2][0] = (right + left) / (right - left);
    m[2][1] = (top + bottom) / (bottom - top);
    m[2][2] = -farPlane / (farPlane - nearPlane);
    // Puts -z into w, so the later division by w shrinks distant points. The bounds are measured
    // on the near plane, and uneven ones shift the centre through m[2][0] and m[2][1].
    m[2][3] = -1.0f;
    m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    return handedness(m, rightHanded);
}

glm::mat4 perspective(float verticalFieldOfView, float aspectRatio, float nearPlane, float farPlane,
                      bool rightHanded)
{
    // Half the height of the view at distance 1. The angle is in degrees: 90 gives h = 1, and an
    // aspect ratio of 2 then gives an x scale of 0.5.
    const float h = std::tan(verticalFieldOfView * 0.5f * degreesToRadians);
    glm::mat4 m(0.0f);
    m[0][0] = 1.0f / (aspectRatio * h);
    m[1][1] = -1.0f / h;
    m[2][2] = -farPlane / (farPlane - nearPlane);
    m[2][3] = -1.0f;
    m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    return handedness(m, rightHanded);
}

glm::vec3 project(const glm::vec3& point, const glm::mat4& view, const glm::mat4& projection,
                  const glm::vec4& viewport)
{
    const glm::vec4 clip = divideByW(projection * view * glm::vec4(point, 1.0f));
    return {viewport.x + (clip.x * 0.5f + 0.5f) * viewport.z,
            viewport.y + (clip.y * 0.5f + 0.5f) * viewport.w, clip.z};
}

glm::vec3 unproject(const glm::vec3& window, const glm::mat4& view, const glm::mat4& projection,
                    const glm::vec4& viewport)
{
    const glm::mat4 inv = glm::inverse(projection * view);
    // Reverses the viewport mapping of project: in a viewport at x 0 with width 800, window x 600
    // becomes 0.5. Depth is already 0..1 and stays as it is.
    const glm::vec4 ndc((window.x - viewport.x) / viewport.z * 2.0f - 1.0f,
                        (window.y - viewport.y) / viewport.w * 2.0f - 1.0f, window.z, 1.0f);
    return glm::vec3(divideByW(inv * ndc));
}

Ray rayFromWindowPoint(const glm::vec2& position, const glm::vec4& viewport, const glm::mat4& view,
                       const glm::mat4& projection)
{
    // Strict on both sides, so a position exactly on the border counts as outside. A viewport
    // without area therefore never reaches the divisions in unproject.
    const bool insideX = viewport.x < position.x && position.x < viewport.x + viewport.z;
    const bool insideY = viewport.y < position.y && position.y < viewport.y + viewport.w;
    if (!insideX || !insideY)
        return Ray{};

    const glm::vec3 nearPoint = unproject({position, 0.0f}, view, projection, viewport);
    const glm::vec3 farPoint = unproject({position, 1.0f}, view, projection, viewport);
    const glm::vec3 d = farPoint - nearPoint;
    const float len = glm::length(d);
    return Ray{nearPoint, d * (1.0f / len), len};
}

float raySphereIntersection(const Ray& ray, const Sphere& sphere)
{
    const glm::vec3 m = ray.origin - sphere.center;
    const float b = glm::dot(m, ray.direction);
    const float c = glm::dot(m, m) - sphere.radius * sphere.radius;
    // The origin is outside (c > 0) and the direction leads away from the centre (b > 0), so no
    // hit can lie ahead.
    if (b > 0.0f && c > 0.0f)
        return -1.0f;
    const float disc = b * b - c;
    // Written so that a NaN (a degenerate ray) misses rather than reaching max() as a hit at 0.
    if (!(disc >= 0.0f))
        return -1.0f;
    // The nearer root, valid because a unit direction makes the quadratic coefficient 1. From (0,
    // 0, 5) along -Z to a unit sphere at 0: b = -5, c = 24, disc = 1, distance 4. From inside,
    // this root is negative and becomes 0.
    return std::max(0.0f, -b - std::sqrt(disc));
}

std::optional<glm::vec3> segmentTriangleIntersection(const Ray& ray, const glm::vec3& a, const glm::vec3& b,
                                                     const glm::vec3& c, float& t)
{
    const glm::vec3 p = ray.origin;
    const glm::vec3 q = ray.origin + ray.direction * ray.length;
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 qp = p - q;
    const glm::vec3 n = glm::cross(ab, ac);

    // Positive only when the segment runs against the normal n. Parallel and back-facing segments
    // stop here, and so does the default ray, whose zero direction times infinite length gives
    // NaN.
    const float d = glm::dot(qp, n);
    if (!(d > 0.0f))
        return std::nullopt;

    const glm::vec3 ap = p - a;
    const float tn = glm::dot(ap, n);
    // The hit fraction is tn / d, but tn is compared with d itself, so the division waits until a
    // hit is certain. The weights v and w are tested in the same way.
    if (tn < 0.0f || tn > d)
        return std::nullopt;

    const glm::vec3 e = glm::cross(qp, ap);
    const float v = glm::dot(ac, e);
    if (v < 0.0f || v > d)
        return std::nullopt;
    const float w = -glm::dot(ab, e);
    if (w < 0.0f || v + w > d)
        return std::nullopt;

    t = tn / d;
    const float vn = v / d;
    const float wn = w / d;
    return glm::vec3(1.0f - vn - wn, vn, wn);
}

AABB transformAABB(const glm::mat4& matrix, const AABB& box)
{
    // Every corner: under a rotation the two extreme corners alone do not bound the box.
    AABB result{glm::vec3(std::numeric_limits<float>::infinity()),
                glm::vec3(-std::numeric_limits<float>::infinity())};
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks min or max on one axis: corner 5 (binary 101) takes max x, min
        // y and max z.
        const glm::vec3 local((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                              (corner & 4) ? box.max.z : box.min.z);
        const glm::vec3 p(matrix * glm::vec4(local, 1.0f));
        result.min = glm::min(result.min, p);
        result.max = glm::max(result.max, p);
    }
    return result;
}

Sphere transformSphere(const glm::mat4& matrix, const Sphere& sphere)
{
    const auto apply = [&](const glm::vec3& p) { return glm::vec3(matrix * glm::vec4(p, 1.0f)); };
    const glm::vec3 pc = apply(sphere.center);
    const glm::vec3 px = apply(sphere.center + glm::vec3(sphere.radius, 0.0f, 0.0f));
    const glm::vec3 py = apply(sphere.center + glm::vec3(0.0f, sphere.radius, 0.0f));
    const glm::vec3 pz = apply(sphere.center + glm::vec3(0.0f, 0.0f, sphere.radius));
    // Takes the longest of the three transformed axis radii, so scaling by (1, 2, 3) turns radius
    // 1 into 3.
    const float radius = std::max({glm::length(pz - pc), glm::length(py - pc), glm::length(px - pc)});
    return {pc, radius};
}

glm::vec4 normalizePlane(const glm::vec4& plane)
{
    // The offset w is scaled with the normal, so the plane itself stays put: (0, 0, 2, 4) becomes
    // (0, 0, 1, 2). The normal must not be zero.
    const float len = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    const float inv = 1.0f / len;
    return {plane.x * inv, plane.y * inv, plane.z * inv, plane.w / len};
}

} // namespace Lumora::MathUtils
