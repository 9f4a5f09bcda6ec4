/*
 * Extends a mesh's vertex format with attributes for the program inputs it lacks, all fed from one
 * extra binding that is added only when the first such input turns up.
 */
#include "CompletedVertexFormat.h"

#include <Lumora/gui/ShaderProgram.h>

#include <algorithm>

namespace Lumora::Render {

CompletedVertexFormat CompletedVertexFormat::complete(const OxGpu::VertexOptions& meshFormat,
                                                      const ShaderProgram& program)
{
    CompletedVertexFormat completed{meshFormat, std::nullopt};
    // One past the highest binding in use, not the buffer count: bindings 0 and 2 give 3, and a
    // mesh without buffers gives 0.
    uint32_t nextBinding = 0;
    for (const OxGpu::VertexBufferLayout& buffer : meshFormat.buffers)
        nextBinding = std::max(nextBinding, buffer.binding + 1);
    for (const ShaderAttribute& input : program.attributes()) {
        // Names starting with gl_ are GLSL built-ins, which take no vertex attribute.
        if (input.name.rfind("gl_", 0) == 0)
            continue;
        const bool given =
            std::any_of(meshFormat.attributes.begin(), meshFormat.attributes.end(),
                        [&](const OxGpu::VertexAttribute& a) { return a.location == input.location; });
        if (given)
            continue;
        if (!completed.constantBinding) {
            completed.constantBinding = nextBinding;
            completed.format.buffers.push_back({nextBinding, 0, OxGpu::VertexRate::Vertex});
        }
        completed.format.attributes.push_back({input.location, nextBinding, OxGpu::Format(input.format), 0});
    }
    return completed;
}

} // namespace Lumora::Render
