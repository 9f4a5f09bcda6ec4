#include <renderer/lumora/MarkerGeometry.h>

#include <glm/glm.hpp>

#include <cmath>

namespace tvk::lumora {

OxGpu::VertexOptions positionVertexFormat()
{
    OxGpu::VertexOptions format;
    format.buffers = {{0, 12, OxGpu::VertexRate::Vertex}};
    format.attributes = {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}};
    return format;
}

glm::vec3 deviceToWorld(const glm::mat4& inverseViewProjection, const glm::vec3& devicePoint)
{
    glm::vec4 point = inverseViewProjection * glm::vec4(devicePoint, 1.0f);
    if (std::isnan(point.w))
        point.w = 1.0f;
    return glm::vec3(point) / point.w;
}

} // namespace tvk::lumora
