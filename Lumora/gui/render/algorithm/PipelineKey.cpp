/*
 * Builds the base of a pipeline's key by folding the hashes of vertex format, program, states and
 * view count, in that fixed order, into one number.
 */
#include <Lumora/gui/render/algorithm/PipelineCache.h>

#include <Lumora/gui/render/algorithm/PipelineHash.h>

namespace Lumora::Render {

uint64_t PipelineKey::computeHash(const OxGpu::VertexOptions* vertexFormat, const ShaderProgram* program,
                                  const RenderStateSet* states, uint64_t viewCount)
{
    uint64_t key = 0;
    if (vertexFormat)
        hashCombine(key, hashVertexFormat(*vertexFormat));
    if (program)
        hashCombine(key, hashShaderProgram(*program));
    if (states)
        hashCombine(key, hashRenderStateSet(*states));
    // Folded in unconditionally, and seeded with its byte count, 8, like the other records.
    hashCombine(key, murmurHash2(&viewCount, sizeof(viewCount), sizeof(viewCount)));
    return key;
}

} // namespace Lumora::Render
