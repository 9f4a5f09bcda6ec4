/*
 * Copies SPIR-V words held in properties into the shader code vectors, with no file access. The
 * constructor connects every source property to reload(), so assigning a new source triggers a
 * reload without a further call, and loadShader does the copying.
 */
#include <Lumora/gui/SpirVSourceShaderProgram.h>

namespace Lumora {

SpirVSourceShaderProgram::SpirVSourceShaderProgram()
{
    // The parameter is generic because single stages signal one word vector and ray stages signal
    // a list of them.
    const auto reloadOnChange = [this](const auto&) { reload(); };
    for (auto* source : { &vertexSource, &tessellationControlSource, &tessellationEvaluationSource, &geometrySource,
                          &fragmentSource, &computeSource })
        source->valueChanged().connect(reloadOnChange);
    for (auto* sources :
         { &rayGenSources, &rayMissSources, &rayClosestHitSources, &rayAnyHitSources, &rayIntersectionSources })
        sources->valueChanged().connect(reloadOnChange);
}

bool SpirVSourceShaderProgram::loadShader()
{
    // Plain assignment replaces the earlier code, so an empty source empties its stage.
    m_vertexShaderCode = vertexSource.get();
    m_tessellationControlShaderCode = tessellationControlSource.get();
    m_tessellationEvaluationShaderCode = tessellationEvaluationSource.get();
    m_geometryShaderCode = geometrySource.get();
    m_fragmentShaderCode = fragmentSource.get();
    m_computeShaderCode = computeSource.get();
    m_rayGenShaderCodes = rayGenSources.get();
    m_rayAnyHitShaderCodes = rayAnyHitSources.get();
    m_rayClosestHitShaderCodes = rayClosestHitSources.get();
    m_rayMissShaderCodes = rayMissSources.get();
    m_rayIntersectionShaderCodes = rayIntersectionSources.get();
    return true;
}

} // namespace Lumora
