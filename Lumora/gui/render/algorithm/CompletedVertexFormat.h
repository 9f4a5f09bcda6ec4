#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>

#include <cstdint>
#include <optional>

namespace Lumora {
class ShaderProgram;
}

namespace Lumora::Render {

// A mesh's vertex format completed for the program that draws it. Every input the program reads
// and the mesh does not give (a point cloud's normals, a texture coordinate of a mesh without any)
// is read from one constant stream: a binding past the mesh's own, stride 0, each input at offset
// 0 of constantVertexInputBytes zero bytes that the drawing code binds there.
struct CompletedVertexFormat
{
    OxGpu::VertexOptions format;
    std::optional<uint32_t> constantBinding;

    static CompletedVertexFormat complete(const OxGpu::VertexOptions& meshFormat,
                                          const ShaderProgram& program);
};

inline constexpr uint64_t constantVertexInputBytes = 64;

} // namespace Lumora::Render
