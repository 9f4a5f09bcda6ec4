#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxUtils/ByteArray.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstring>
#include <type_traits>
#include <vector>

// Pieces every scene marker of the presenter builds the same way.
namespace tvk::lumora {

// One vertex buffer of tightly packed positions (three floats) at location 0.
OxGpu::VertexOptions positionVertexFormat();

// The world point of a normalized-device point; a w that is not a number counts as 1.
glm::vec3 deviceToWorld(const glm::mat4& inverseViewProjection, const glm::vec3& devicePoint);

// The bytes of a value or of a list of values as they lie in memory, for uniform and vertex data.
template <typename T> OxUtils::ByteArray toBytes(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "uploaded as it lies in memory");
    OxUtils::ByteArray bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T> OxUtils::ByteArray toBytes(const std::vector<T>& values)
{
    static_assert(std::is_trivially_copyable_v<T>, "uploaded as it lies in memory");
    OxUtils::ByteArray bytes(values.size() * sizeof(T));
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace tvk::lumora
