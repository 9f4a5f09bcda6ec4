#pragma once

#include <Lumora/gui/ResourceFormat.h>
#include <Lumora/gui/ShaderIntrospection.h>

#include <OxFoundation/Object.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <spdlog/logger.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Lumora {

// The shader stages of a pipeline: where each stage's SPIR-V comes from, the code once loaded
// and what reflection found in it. Every change of a source reloads and reflects all stages
// and then emits `changed`. Subclasses decide where code comes from (loadShader).
class ShaderProgram : public OxFoundation::Object
{
public:
    struct RayTracingGenShaderGroup {
        std::string path;
        bool operator==(const RayTracingGenShaderGroup&) const = default;
    };
    struct RayTracingMissShaderGroup {
        std::string path;
        bool operator==(const RayTracingMissShaderGroup&) const = default;
    };
    struct RayTracingHitIntersectionGroup {
        std::string closestHitPath;
        std::optional<std::string> anyHitPath;
        std::optional<std::string> intersectionPath;
        bool operator==(const RayTracingHitIntersectionGroup&) const = default;
    };
    using RayTracingShaderGroup =
            std::variant<RayTracingGenShaderGroup, RayTracingMissShaderGroup, RayTracingHitIntersectionGroup>;

    // One group of the shader binding table. Module indices count in the concatenation of the
    // ray stages' module lists: generation, any hit, closest hit, miss, intersection.
    struct RayTracingShaderGroupEntry {
        uint32_t type{ 0 }; // 0 general, 1 triangles hit group, 2 procedural hit group
        std::optional<uint32_t> generalShaderIndex;
        std::optional<uint32_t> closestHitShaderIndex;
        std::optional<uint32_t> anyHitShaderIndex;
        std::optional<uint32_t> intersectionShaderIndex;
        bool operator==(const RayTracingShaderGroupEntry&) const = default;
    };

    ShaderProgram();
    ~ShaderProgram() override;

    // Paths of each stage's SPIR-V file, read by SpirVShaderProgram.
    OxBindings::Property<std::string> vertexShader;
    OxBindings::Property<std::string> tessellationControlShader;
    OxBindings::Property<std::string> tessellationEvaluationShader;
    OxBindings::Property<std::string> geometryShader;
    OxBindings::Property<std::string> fragmentShader;
    OxBindings::Property<std::string> computeShader;

    OxBindings::Property<std::vector<RayTracingShaderGroup>> rayTracingShaderGroups;
    // Distinct module paths per ray stage, derived from the groups by updateRayTracingShaderGroups.
    OxBindings::Property<std::vector<std::string>> rayGenShaders;
    OxBindings::Property<std::vector<std::string>> rayAnyHitShaders;
    OxBindings::Property<std::vector<std::string>> rayClosestHitShaders;
    OxBindings::Property<std::vector<std::string>> rayMissShaders;
    OxBindings::Property<std::vector<std::string>> rayIntersectionShaders;

    // Handed to the introspection, which calls it for every binding before storing it.
    ResourceBindingCallback resourceBindingCallback;

    OxBindings::Signal<ShaderProgram*> changed;
    OxBindings::Signal<ShaderProgram*> aboutToBeDestroyed;

    // Fills the loaded codes; false leaves the program empty.
    virtual bool loadShader() = 0;

    // Reloads and reflects every stage. Only the compute stage is reflected when there is one.
    void updateShaderInfo();
    // Rebuilds the ray-stage path lists and the group table from rayTracingShaderGroups.
    void updateRayTracingShaderGroups();
    // True when every vertex input but gl_VertexIndex has an attribute of the same location and
    // format; a null format suits only a program without inputs.
    bool isCompatibleWithVertexFormat(const OxGpu::VertexOptions* vertexFormat) const;
    // Logs the reflected vertex inputs.
    void dump() const;

    const std::vector<uint32_t>& vertexShaderCode() const { return m_vertexShaderCode; }
    const std::vector<uint32_t>& tessellationControlShaderCode() const { return m_tessellationControlShaderCode; }
    const std::vector<uint32_t>& tessellationEvaluationShaderCode() const { return m_tessellationEvaluationShaderCode; }
    const std::vector<uint32_t>& geometryShaderCode() const { return m_geometryShaderCode; }
    const std::vector<uint32_t>& fragmentShaderCode() const { return m_fragmentShaderCode; }
    const std::vector<uint32_t>& computeShaderCode() const { return m_computeShaderCode; }
    const std::vector<std::vector<uint32_t>>& rayGenShaderCodes() const { return m_rayGenShaderCodes; }
    const std::vector<std::vector<uint32_t>>& rayAnyHitShaderCodes() const { return m_rayAnyHitShaderCodes; }
    const std::vector<std::vector<uint32_t>>& rayClosestHitShaderCodes() const { return m_rayClosestHitShaderCodes; }
    const std::vector<std::vector<uint32_t>>& rayMissShaderCodes() const { return m_rayMissShaderCodes; }
    const std::vector<std::vector<uint32_t>>& rayIntersectionShaderCodes() const { return m_rayIntersectionShaderCodes; }
    const ResourceFormat& resourceFormat() const { return m_resourceFormat; }
    const std::vector<ShaderAttribute>& attributes() const { return m_attributes; }
    const std::vector<RayTracingShaderGroupEntry>& rayTracingShaderGroupTable() const
    {
        return m_rayTracingShaderGroupTable;
    }

protected:
    // Connected by subclasses to the properties their loadShader reads.
    void reload();

    std::shared_ptr<spdlog::logger> m_logger;
    ResourceFormat m_resourceFormat;
    std::vector<ShaderAttribute> m_attributes;
    std::vector<uint32_t> m_vertexShaderCode;
    std::vector<uint32_t> m_tessellationControlShaderCode;
    std::vector<uint32_t> m_tessellationEvaluationShaderCode;
    std::vector<uint32_t> m_geometryShaderCode;
    std::vector<uint32_t> m_fragmentShaderCode;
    std::vector<uint32_t> m_computeShaderCode;
    std::vector<std::vector<uint32_t>> m_rayGenShaderCodes;
    std::vector<std::vector<uint32_t>> m_rayAnyHitShaderCodes;
    std::vector<std::vector<uint32_t>> m_rayClosestHitShaderCodes;
    std::vector<std::vector<uint32_t>> m_rayMissShaderCodes;
    std::vector<std::vector<uint32_t>> m_rayIntersectionShaderCodes;
    std::vector<RayTracingShaderGroupEntry> m_rayTracingShaderGroupTable;
};

} // namespace Lumora
