/*
 * Describes what an acceleration structure must be able to hold, as a list of geometries that are
 * triangles, boxes or instances, each with a primitive limit.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace OxGpu {

struct AccelerationStructureGeometryTrianglesData
{
    Format vertexFormat{Format::R32G32B32_SFLOAT};
    uint64_t vertexStride{0};
    // Vulkan's field of this name is the highest vertex index, not a count: 8 vertices give 7.
    uint32_t maxVertex{0};
    IndexType indexType{IndexType::Uint32};
};

struct AccelerationStructureGeometryAabbsData
{
    uint64_t stride{24};
};

struct AccelerationStructureGeometryInstancesData
{
};

// Only sizes are described at creation; geometry data addresses belong to the build.
struct AccelerationStructureGeometry
{
    // A default-constructed geometry holds triangles, the first alternative.
    std::variant<AccelerationStructureGeometryTrianglesData, AccelerationStructureGeometryAabbsData,
                 AccelerationStructureGeometryInstancesData>
        geometry;
    uint32_t maxPrimitiveCount{0};
};

struct AccelerationStructureOptions
{
    // Does not own its text, so the string must outlive the use of these options.
    std::string_view label;
    AccelerationStructureType type{AccelerationStructureType::BottomLevel};
    Flags flags{0}; // BuildAccelerationStructureFlagBits
    std::vector<AccelerationStructureGeometry> geometries;
};

} // namespace OxGpu
