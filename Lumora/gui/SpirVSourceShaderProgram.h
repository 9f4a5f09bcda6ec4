/*
 * Declares a shader program whose stages are supplied as SPIR-V words in memory, one property for
 * each single stage and one list property for each kind of ray stage. Several sources set in a row
 * each trigger their own reload.
 */
#pragma once

#include <Lumora/gui/ShaderProgram.h>

#include <bindings/Property.h>

#include <cstdint>
#include <vector>

namespace Lumora {

// Takes each stage's words from a property; the path properties are not used.
class SpirVSourceShaderProgram : public ShaderProgram
{
public:
    SpirVSourceShaderProgram();

    OxBindings::Property<std::vector<uint32_t>> vertexSource;
    OxBindings::Property<std::vector<uint32_t>> tessellationControlSource;
    OxBindings::Property<std::vector<uint32_t>> tessellationEvaluationSource;
    OxBindings::Property<std::vector<uint32_t>> geometrySource;
    OxBindings::Property<std::vector<uint32_t>> fragmentSource;
    OxBindings::Property<std::vector<uint32_t>> computeSource;
    // One inner vector is one module, and its position in the list becomes its module index.
    OxBindings::Property<std::vector<std::vector<uint32_t>>> rayGenSources;
    OxBindings::Property<std::vector<std::vector<uint32_t>>> rayMissSources;
    OxBindings::Property<std::vector<std::vector<uint32_t>>> rayClosestHitSources;
    OxBindings::Property<std::vector<std::vector<uint32_t>>> rayAnyHitSources;
    OxBindings::Property<std::vector<std::vector<uint32_t>>> rayIntersectionSources;

    bool loadShader() override;
};

} // namespace Lumora
