/*
 * Turns a change of a shader path or of the ray tracing groups into loaded SPIR-V, a merged
 * resource layout and the vertex inputs, and then notifies listeners. A property change runs
 * reload, which calls updateShaderInfo: old results are cleared, the virtual loadShader fills the
 * code vectors, and reflection of those modules fills m_resourceFormat and m_attributes. Ray
 * tracing groups take one step more, since the registry first reduces them to distinct path lists
 * and a table of module indices. That step must come before the reload so that loader and table
 * work from the same lists.
 */
#include <Lumora/gui/ShaderProgram.h>

#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <array>

namespace Lumora {

namespace {

constexpr uint32_t RayGenBit = 0x100;
constexpr uint32_t AnyHitBit = 0x200;
constexpr uint32_t ClosestHitBit = 0x400;
constexpr uint32_t MissBit = 0x800;
constexpr uint32_t IntersectionBit = 0x1000;
// Ascending bit order, which is also the order of the module index space.
constexpr std::array<uint32_t, 5> RayStageBits = { RayGenBit, AnyHitBit, ClosestHitBit, MissBit, IntersectionBit };

constexpr uint32_t GeneralGroup = 0;
constexpr uint32_t TrianglesHitGroup = 1;
constexpr uint32_t ProceduralHitGroup = 2;

size_t rayStageSlot(uint32_t bit)
{
    // An unlisted bit would give RayStageBits.size(), one past the end of m_paths, so callers must
    // pass one of the five constants.
    return static_cast<size_t>(std::find(RayStageBits.begin(), RayStageBits.end(), bit) - RayStageBits.begin());
}

// Distinct module paths per ray stage, and references into them, one per registration.
class RayModuleRegistry
{
public:
    // Returns a reference, not a module index: the index depends on how many modules the lower
    // stages end up with, which is known only after the last group is added. A repeated path
    // reuses its position but still gets a reference of its own.
    uint32_t add(uint32_t stageBit, const std::string& path)
    {
        std::vector<std::string>& paths = m_paths[rayStageSlot(stageBit)];
        auto it = std::find(paths.begin(), paths.end(), path);
        if (it == paths.end())
            it = paths.insert(paths.end(), path);
        m_references.push_back({ stageBit, static_cast<uint32_t>(it - paths.begin()) });
        return static_cast<uint32_t>(m_references.size() - 1);
    }

    // The reference as an index into all ray stages' modules, lower stage bits first.
    uint32_t moduleIndex(uint32_t reference) const
    {
        // With groups gen "a", miss "m", gen "b", the reference of "m" is 1 and stands for
        // position 0 of the miss list. Generation holds two paths by the end, so its index is 0 +
        // 2 = 2; computed while "m" was being added it would have been 1, which belongs to "b".
        const auto& [stageBit, position] = m_references[reference];
        uint32_t index = position;
        for (size_t slot = 0; slot < rayStageSlot(stageBit); ++slot)
            index += static_cast<uint32_t>(m_paths[slot].size());
        return index;
    }

    const std::vector<std::string>& paths(uint32_t stageBit) const { return m_paths[rayStageSlot(stageBit)]; }

private:
    std::array<std::vector<std::string>, RayStageBits.size()> m_paths;
    std::vector<std::pair<uint32_t, uint32_t>> m_references;
};

} // namespace

ShaderProgram::ShaderProgram() : m_logger(OxUtils::createLogger("shader program", spdlog::level::warn))
{
    // Only the connections are made here. Loading waits for a property change, because loadShader
    // is pure virtual and cannot be reached from this constructor.
    const auto reloadOnChange = [this](const std::string&) { reload(); };
    vertexShader.valueChanged().connect(reloadOnChange);
    tessellationControlShader.valueChanged().connect(reloadOnChange);
    tessellationEvaluationShader.valueChanged().connect(reloadOnChange);
    geometryShader.valueChanged().connect(reloadOnChange);
    fragmentShader.valueChanged().connect(reloadOnChange);
    computeShader.valueChanged().connect(reloadOnChange);
    rayTracingShaderGroups.valueChanged().connect([this](const std::vector<RayTracingShaderGroup>&) {
        // The path lists and the table are rebuilt first, so loadShader already sees the new
        // lists.
        updateRayTracingShaderGroups();
        reload();
    });
}

ShaderProgram::~ShaderProgram()
{
    // Derived destructors have already run at this point, so handlers may use only the
    // ShaderProgram part of the pointer and must not reach loadShader through it.
    aboutToBeDestroyed.emit(this);
}

void ShaderProgram::reload()
{
    updateShaderInfo();
    // Emitted after a failed load too, so listeners also learn that the previous code is gone.
    changed.emit(this);
}

void ShaderProgram::updateShaderInfo()
{
    // Cleared before loading, so that a failed load cannot leave the layout or code of the
    // previous sources behind.
    m_resourceFormat.resourceSets.clear();
    m_resourceFormat.pushConstantRanges.clear();
    m_attributes.clear();
    m_vertexShaderCode.clear();
    m_tessellationControlShaderCode.clear();
    m_tessellationEvaluationShaderCode.clear();
    m_geometryShaderCode.clear();
    m_fragmentShaderCode.clear();
    m_computeShaderCode.clear();
    m_rayGenShaderCodes.clear();
    m_rayAnyHitShaderCodes.clear();
    m_rayClosestHitShaderCodes.clear();
    m_rayMissShaderCodes.clear();
    m_rayIntersectionShaderCodes.clear();

    if (!loadShader())
        return;

    // Collects the sets of all reflected modules one after another; the same set may occur once
    // per stage until mergeResourceSets combines them below.
    ResourceFormat format;
    const auto reflect = [&](const std::vector<uint32_t>& code, std::vector<ShaderAttribute>* inputs) {
        // The callback is read at this moment, and assigning a new one triggers nothing by itself:
        // it takes effect at the next reload.
        Render::introspectShaderModule(code, format, m_logger, resourceBindingCallback, inputs);
    };
    if (!m_computeShaderCode.empty()) {
        // A compute program has nothing else to bind: the other stages stay loaded but unreflected.
        reflect(m_computeShaderCode, nullptr);
    } else {
        // Only the vertex stage hands over its inputs, since m_attributes is what
        // isCompatibleWithVertexFormat compares with the vertex buffers.
        if (!m_vertexShaderCode.empty())
            reflect(m_vertexShaderCode, &m_attributes);
        for (const std::vector<uint32_t>* code : { &m_fragmentShaderCode, &m_tessellationControlShaderCode,
                                                   &m_tessellationEvaluationShaderCode, &m_geometryShaderCode }) {
            if (!code->empty())
                reflect(*code, nullptr);
        }
        for (const auto* modules : { &m_rayGenShaderCodes, &m_rayAnyHitShaderCodes, &m_rayClosestHitShaderCodes,
                                     &m_rayMissShaderCodes, &m_rayIntersectionShaderCodes }) {
            for (const std::vector<uint32_t>& code : *modules)
                reflect(code, nullptr);
        }
    }

    m_resourceFormat.resourceSets = std::move(format.resourceSets);
    m_resourceFormat.pushConstantRanges = std::move(format.pushConstantRanges);
    const ResourceSetMergeResult merge = mergeResourceSets(m_resourceFormat.resourceSets);
    // A failed merge is logged but does not stop the reload: the loaded code stays and `changed`
    // is still emitted.
    if (!merge.ok) {
        for (const std::string& error : merge.errors)
            OX_CRITICAL(m_logger, "Lumora::ShaderProgram::updateShaderInfo", "{}", error);
    }
}

void ShaderProgram::updateRayTracingShaderGroups()
{
    m_rayTracingShaderGroupTable.clear();
    RayModuleRegistry registry;
    for (const RayTracingShaderGroup& group : rayTracingShaderGroups.get()) {
        // Until the second loop below, the index fields of an entry hold registry references
        // rather than module indices.
        RayTracingShaderGroupEntry entry;
        if (const auto* gen = std::get_if<RayTracingGenShaderGroup>(&group)) {
            entry.type = GeneralGroup;
            entry.generalShaderIndex = registry.add(RayGenBit, gen->path);
        } else if (const auto* miss = std::get_if<RayTracingMissShaderGroup>(&group)) {
            entry.type = GeneralGroup;
            entry.generalShaderIndex = registry.add(MissBit, miss->path);
        } else {
            const auto& hit = std::get<RayTracingHitIntersectionGroup>(group);
            // An intersection shader makes the group procedural; without one it is a triangle
            // group. The closest hit path is registered in both cases, while an absent optional
            // path leaves its index unset.
            entry.type = hit.intersectionPath ? ProceduralHitGroup : TrianglesHitGroup;
            entry.closestHitShaderIndex = registry.add(ClosestHitBit, hit.closestHitPath);
            if (hit.anyHitPath)
                entry.anyHitShaderIndex = registry.add(AnyHitBit, *hit.anyHitPath);
            if (hit.intersectionPath)
                entry.intersectionShaderIndex = registry.add(IntersectionBit, *hit.intersectionPath);
        }
        m_rayTracingShaderGroupTable.push_back(entry);
    }

    // All groups are registered now, so the list sizes are final and references can be turned into
    // indices. Unset indices stay unset.
    for (RayTracingShaderGroupEntry& entry : m_rayTracingShaderGroupTable) {
        for (std::optional<uint32_t>* index : { &entry.generalShaderIndex, &entry.closestHitShaderIndex,
                                                &entry.anyHitShaderIndex, &entry.intersectionShaderIndex }) {
            if (*index)
                *index = registry.moduleIndex(**index);
        }
    }

    // The table counts by position in these lists, so a loader has to keep one module per path in
    // the same order.
    rayGenShaders.set(registry.paths(RayGenBit));
    rayAnyHitShaders.set(registry.paths(AnyHitBit));
    rayClosestHitShaders.set(registry.paths(ClosestHitBit));
    rayMissShaders.set(registry.paths(MissBit));
    rayIntersectionShaders.set(registry.paths(IntersectionBit));
}

bool ShaderProgram::isCompatibleWithVertexFormat(const OxGpu::VertexOptions* vertexFormat) const
{
    // Without a format there is nothing to feed inputs from, and here even gl_VertexIndex counts
    // as an input.
    if (!vertexFormat)
        return m_attributes.empty();
    for (const ShaderAttribute& attribute : m_attributes) {
        if (attribute.name == "gl_VertexIndex")
            continue;
        // Matching goes by location alone, so names and the order of attributes do not matter, and
        // format attributes that the shader does not read are ignored.
        const auto match = std::find_if(
                vertexFormat->attributes.begin(), vertexFormat->attributes.end(),
                [&attribute](const OxGpu::VertexAttribute& a) { return a.location == attribute.location; });
        // A missing location is reported only through the return value; the warning below is for
        // differing formats.
        if (match == vertexFormat->attributes.end())
            return false;
        const auto format = static_cast<uint32_t>(match->format);
        if (format != attribute.format) {
            OX_WARN(m_logger, "Lumora::ShaderProgram::isCompatibleWithVertexFormat",
                    "Shader Attribute (name: {}, location: {}) expects format: {} but VertexFormat attribute at "
                    "matching location has format: {}",
                    attribute.name, attribute.location, attribute.format, format);
            return false;
        }
    }
    return true;
}

void ShaderProgram::dump() const
{
    OX_WARN(m_logger, "Lumora::ShaderProgram::dump", "Attributes:");
    for (const ShaderAttribute& attribute : m_attributes)
        OX_WARN(m_logger, "Lumora::ShaderProgram::dump", "    Attribute (name: {}, location: {}, format: {})",
                attribute.name, attribute.location, attribute.format);
}

} // namespace Lumora
