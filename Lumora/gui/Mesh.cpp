/*
 * Turns every change of the mesh's properties, and of the buffers they name, into the mesh's
 * changed signal. Plain properties forward directly, while the two buffer properties first move
 * the mesh's connections from the old buffers to the new ones. The data setters create child
 * buffers and assign them to those properties, so they take the same path.
 */
#include <Lumora/gui/Mesh.h>

#include <Lumora/gui/PresetBuffer.h>

#include <OxUtils/Logging.h>

#include <cstring>

namespace Lumora {

Mesh::Mesh()
{
    const auto emitChanged = [this](const auto&) { changed.emit(this); };
    vertexFormat.valueChanged().connect(emitChanged);
    vertexBufferOffsets.valueChanged().connect(emitChanged);
    accelerationStructureGeometry.valueChanged().connect(emitChanged);
    vertexBuffers.valueChanged().connect(
            [this](const std::vector<Buffer*>& buffers) { onVertexBuffersChanged(buffers); });
    indexBuffer.valueChanged().connect([this](Buffer* buffer) { onIndexBufferChanged(buffer); });
}

Mesh::~Mesh()
{
    aboutToBeDestroyed.emit(this);
    // The buffer handlers capture this, and a buffer may outlive the mesh, so the connections must
    // be cut here.
    for (OxBindings::ConnectionHandle& connection : m_vertexBufferConnections)
        connection.disconnect();
    m_vertexBufferConnections.clear();
    m_indexBufferConnection.disconnect();
}

void Mesh::setIndexData(const std::vector<uint32_t>& indices)
{
    OxUtils::ByteArray bytes(indices.size() * sizeof(uint32_t));
    if (!bytes.empty())
        std::memcpy(bytes.data(), indices.data(), bytes.size());
    indexBuffer.set(createChild<IndexPresetBuffer>(std::move(bytes)));
}

void Mesh::setVertexData(const std::vector<OxUtils::ByteArray>& buffers)
{
    std::vector<Buffer*> created;
    created.reserve(buffers.size());
    // The list is completed before it is assigned, so listeners hear of one change and never see a
    // partial set.
    for (const OxUtils::ByteArray& bytes : buffers)
        created.push_back(createChild<VertexPresetBuffer>(bytes));
    vertexBuffers.set(std::move(created));
}

void Mesh::onVertexBuffersChanged(const std::vector<Buffer*>& buffers)
{
    for (OxBindings::ConnectionHandle& connection : m_vertexBufferConnections)
        connection.disconnect();
    m_vertexBufferConnections.clear();
    for (Buffer* buffer : buffers) {
        // A null entry is a caller error; following it would crash, so it is left unwatched.
        if (!buffer) {
            OX_WARN(spdlog::default_logger(), "Lumora::Mesh::onVertexBuffersChanged",
                    "Null entry in vertexBuffers of mesh {}", objectName);
            continue;
        }
        // A buffer listed twice is connected twice, so one change of it emits changed twice.
        m_vertexBufferConnections.push_back(buffer->changed.connect([this](Buffer*) { changed.emit(this); }));
    }
    // Emitted last, when the new buffers are already being watched.
    changed.emit(this);
}

void Mesh::onIndexBufferChanged(Buffer* buffer)
{
    // Without this, the replaced index buffer would go on triggering changed.
    m_indexBufferConnection.disconnect();
    m_indexBufferConnection = {};
    if (buffer)
        m_indexBufferConnection = buffer->changed.connect([this](Buffer*) { changed.emit(this); });
    changed.emit(this);
}

} // namespace Lumora
