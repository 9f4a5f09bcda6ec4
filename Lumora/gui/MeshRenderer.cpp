#include <Lumora/gui/MeshRenderer.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/VertexPositionReader.h>

#include <OxUtils/Logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Lumora {

namespace {

constexpr const char* ParsingInfoFunction = "Lumora::MeshRenderer::triangleParsingInfo";

bool isPositionInput(const ShaderAttribute& attribute)
{
    // A semantic, when the compiler kept one, decides alone.
    if (!attribute.semantic.empty())
        return attribute.semantic == "POSITION";
    return attribute.name == "vertexPosition" || attribute.name == "in.var.POSITION";
}

// The caller keeps `position` inside the data.
uint32_t readIndex(const OxUtils::ByteArray& indexData, uint64_t position)
{
    uint32_t index = 0;
    std::memcpy(&index, indexData.data() + position * sizeof(uint32_t), sizeof(uint32_t));
    return index;
}

} // namespace

MeshRenderer::MeshRenderer()
{
    drawCommands.valueChanged().connect([this](const std::vector<DrawCommand>&) { markAndAnnounce(); });
    indirectDrawCommands.valueChanged().connect(
        [this](const std::vector<IndirectDrawCommand>&) { markAndAnnounce(); });
    entity.valueChanged().connect([this](Entity* const&) { markAndAnnounce(); });

    material.valueChanged().connect([this](Material* const& newMaterial) {
        m_materialConnection = newMaterial
                                   ? newMaterial->changed.connect([this](Material*) { markAndAnnounce(); })
                                   : OxBindings::ConnectionHandle();
        markAndAnnounce();
    });
    mesh.valueChanged().connect([this](Mesh* const& newMesh) {
        m_meshConnection = newMesh ? newMesh->changed.connect([this](Mesh*) { markAndAnnounce(); })
                                   : OxBindings::ConnectionHandle();
        markAndAnnounce();
    });
    // Let go of the stored set before it is overwritten: assigning into it announces changes
    // of its states, which would otherwise announce every write twice.
    renderStates.valueAboutToChange().connect([this](const RenderStateSet&, const RenderStateSet&) {
        m_renderStatesConnection = OxBindings::ConnectionHandle();
    });
    renderStates.valueChanged().connect([this](const RenderStateSet& states) {
        // The property owns the set; its signal is connected to where the set lives.
        m_renderStatesConnection = states.changed().connect([this](RenderStateSet*) { markAndAnnounce(); });
        markAndAnnounce();
    });
}

MeshRenderer::~MeshRenderer()
{
    aboutToBeDestroyed.emit(this);
}

void MeshRenderer::markAndAnnounce()
{
    m_parsingInfoDirty = true;
    changed.emit(this);
}

MeshRenderer::TriangleParsingInfo MeshRenderer::triangleParsingInfo()
{
    if (!m_parsingInfoDirty)
        return m_parsingInfo;
    m_parsingInfoDirty = false;
    m_parsingInfo = TriangleParsingInfo();

    Mesh* const currentMesh = mesh.get();
    Material* const currentMaterial = material.get();
    if (!triangleParsingEnabled.get() || !currentMesh || !currentMaterial ||
        !currentMaterial->shaderProgram.get())
        return m_parsingInfo;

    const auto& logger = spdlog::default_logger();
    const std::vector<ShaderAttribute>& inputs = currentMaterial->shaderProgram.get()->attributes();
    const auto input = std::find_if(inputs.begin(), inputs.end(), isPositionInput);
    // Reflected locations are unsigned; one that does not fit a signed location counts as negative.
    if (input == inputs.end() || input->location > uint32_t(std::numeric_limits<int32_t>::max())) {
        OX_WARN(logger, ParsingInfoFunction,
                "Unable to find vertexPosition attribute to compute mesh local BV");
        return m_parsingInfo;
    }

    const OxGpu::VertexOptions& vertexFormat = currentMesh->vertexFormat.get();
    const auto attribute =
        std::find_if(vertexFormat.attributes.begin(), vertexFormat.attributes.end(),
                     [&](const OxGpu::VertexAttribute& a) { return a.location == input->location; });
    if (attribute == vertexFormat.attributes.end()) {
        OX_WARN(logger, ParsingInfoFunction,
                "Unable to find vertexPosition attribute in vertexFormat for location {}. Unable to compute "
                "mesh local BV",
                input->location);
        return m_parsingInfo;
    }

    // Layouts and buffers are addressed by position, as the pipeline binds them.
    if (attribute->binding >= vertexFormat.buffers.size()) {
        OX_WARN(logger, ParsingInfoFunction,
                "Unable to find binding for vertexPosition attribute in vertexFormat for binding idx {}. "
                "Unable to "
                "compute mesh local BV",
                attribute->binding);
        return m_parsingInfo;
    }
    const OxGpu::VertexBufferLayout& layout = vertexFormat.buffers[attribute->binding];

    if (VertexPositionReader::componentSize(attribute->format) == 0) {
        OX_WARN(logger, ParsingInfoFunction,
                "VertexPosition attribute has unexpected Format type {}. Unable to compute mesh local BV",
                static_cast<uint32_t>(attribute->format));
        return m_parsingInfo;
    }

    const std::vector<Buffer*>& buffers = currentMesh->vertexBuffers.get();
    if (layout.binding >= buffers.size() || !buffers[layout.binding] ||
        layout.binding > uint32_t(std::numeric_limits<int32_t>::max())) {
        OX_WARN(
            logger, ParsingInfoFunction,
            "Unable to find vertex data for vertexPosition attribute with binding {}. Unable to compute mesh "
            "local BV",
            layout.binding);
        return m_parsingInfo;
    }

    m_parsingInfo = {attribute->format, int32_t(layout.binding), attribute->offset, layout.stride,
                     currentMesh->indexBuffer.get() != nullptr};
    return m_parsingInfo;
}

MathUtils::AABB MeshRenderer::geometryExtent()
{
    const glm::vec3 explicitMin = geometryExtentMin.get();
    const glm::vec3 explicitMax = geometryExtentMax.get();
    // Written so that a NaN component also counts as set.
    if (!(explicitMin == glm::vec3(0.0f)) || !(explicitMax == glm::vec3(0.0f)))
        return {explicitMin, explicitMax};

    const TriangleParsingInfo info = triangleParsingInfo();
    if (info.vertexBufferIndex < 0)
        return {};
    // The cached info may predate a later change of the mesh's buffers.
    Mesh* const currentMesh = mesh.get();
    if (!currentMesh)
        return {};
    const std::vector<Buffer*>& buffers = currentMesh->vertexBuffers.get();
    if (size_t(info.vertexBufferIndex) >= buffers.size() || !buffers[info.vertexBufferIndex])
        return {};

    const OxUtils::ByteArray& positionData = buffers[info.vertexBufferIndex]->data.get();
    // A zero stride steps by the packed position, as the triangle walk does, so that the extent
    // and the picked triangles agree.
    const uint64_t step = info.stride != 0
                              ? info.stride
                              : 3 * uint64_t(VertexPositionReader::componentSize(info.positionFormat));
    const VertexPositionReader reader(info.positionFormat, positionData, info.offset, step);

    const Buffer* const indexBuffer = currentMesh->indexBuffer.get();
    const bool indexed = indexBuffer != nullptr;
    // The implicit draw covers what the render core draws; the buffer's size can exceed its
    // CPU data, so every index and vertex read below is bounded by the data.
    const uint64_t implicitCount =
        indexed ? indexBuffer->size.get() / sizeof(uint32_t) : positionData.size() / (step != 0 ? step : 1);
    std::vector<DrawCommand> commands = drawCommands.get();
    if (commands.empty())
        commands.push_back(
            {uint32_t(std::min<uint64_t>(implicitCount, std::numeric_limits<uint32_t>::max()))});

    constexpr float largest = std::numeric_limits<float>::max();
    glm::vec3 lo(largest);
    glm::vec3 hi(-largest);
    // A vertex that is not finite would make the extent, and the octree over it, unusable.
    const auto widen = [&](int64_t vertex) {
        glm::vec3 position;
        if (vertex >= 0 && reader.read(uint64_t(vertex), position) && std::isfinite(position.x) &&
            std::isfinite(position.y) && std::isfinite(position.z)) {
            lo = glm::min(lo, position);
            hi = glm::max(hi, position);
        }
    };

    for (const DrawCommand& command : commands) {
        const uint64_t end = uint64_t(command.first) + command.count;
        if (indexed) {
            const OxUtils::ByteArray& indexData = indexBuffer->data.get();
            const uint64_t readableEnd = std::min<uint64_t>(end, indexData.size() / sizeof(uint32_t));
            for (uint64_t position = command.first; position < readableEnd; ++position)
                widen(int64_t(readIndex(indexData, position)) + command.vertexOffset);
        } else {
            const uint64_t readableEnd = std::min<uint64_t>(end, reader.readableCount());
            for (uint64_t vertex = command.first; vertex < readableEnd; ++vertex)
                widen(int64_t(vertex));
        }
    }
    return {lo, hi};
}

MathUtils::Sphere MeshRenderer::geometryBoundingSphere()
{
    return geometryBounds().sphere;
}

MeshRenderer::GeometryBounds MeshRenderer::geometryBounds()
{
    const MathUtils::AABB box = geometryExtent();
    return {{(box.min + box.max) * 0.5f, glm::length(box.max - box.min) * 0.5f}, box};
}

} // namespace Lumora
