#pragma once

#include <Lumora/gui/Component.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/RenderStateSet.h>

#include <OxGpu/Format.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>
#include <bindings/Signal.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace Lumora {

class Buffer;
class Material;
class Mesh;

// Makes its entity drawable: a mesh drawn with a material, the draw's own render states and
// optional draw commands. Also answers, from the CPU-side mesh data, where the vertex positions
// lie (for picking) and which local box the drawn vertices fill.
class MeshRenderer : public Component
{
public:
    struct DrawCommand
    {
        uint32_t count = 0; // indices of an indexed mesh, else vertices
        uint32_t instanceCount = 1;
        uint32_t first = 0;       // first index of an indexed mesh, else first vertex
        int32_t vertexOffset = 0; // added to every index; indexed meshes only
        uint32_t firstInstance = 0;
        int32_t scissorX = 0;
        int32_t scissorY = 0;
        // A zero width or height keeps the pass's own scissor.
        uint32_t scissorWidth = 0;
        uint32_t scissorHeight = 0;

        bool operator==(const DrawCommand&) const = default;
    };

    // Carried for the render core, which tracks the buffer; never drawn by this engine.
    struct IndirectDrawCommand
    {
        Buffer* buffer = nullptr;
        uint64_t offset = 0;
        uint32_t drawCount = 0;
        uint32_t stride = 0;

        bool operator==(const IndirectDrawCommand&) const = default;
    };

    // Where positions are found in the mesh's vertex data; vertexBufferIndex is -1 (and the
    // rest defaults) when they cannot be read.
    struct TriangleParsingInfo
    {
        OxGpu::Format positionFormat = OxGpu::Format::R32G32B32_SFLOAT;
        int32_t vertexBufferIndex = -1;
        uint64_t offset = 0; // of the position inside a vertex, in bytes
        uint64_t stride = 0;
        bool indexed = false;

        bool operator==(const TriangleParsingInfo&) const = default;
    };

    struct GeometryBounds
    {
        MathUtils::Sphere sphere;
        MathUtils::AABB box;
    };

    MeshRenderer();
    ~MeshRenderer() override;

    // Neither is owned.
    OxBindings::Property<Mesh*> mesh{nullptr};
    OxBindings::Property<Material*> material{nullptr};
    // Completed by the render phase's states for every state not overridden here.
    OxBindings::Property<RenderStateSet> renderStates;
    // An explicit local extent, used instead of the data once either has a non-zero component.
    OxBindings::Property<glm::vec3> geometryExtentMin{glm::vec3(0.0f)};
    OxBindings::Property<glm::vec3> geometryExtentMax{glm::vec3(0.0f)};
    // False: no positions are offered, so no extent from the data and nothing to pick. Not
    // watched: it takes effect with the next change of the renderer.
    OxBindings::Property<bool> triangleParsingEnabled{true};
    // Empty: one draw over the whole mesh.
    OxBindings::Property<std::vector<DrawCommand>> drawCommands;
    OxBindings::Property<std::vector<IndirectDrawCommand>> indirectDrawCommands;

    // Mesh, material, render states, draw commands or the entity changed, or the mesh, the
    // material or the stored render-state set announced a change of their own.
    OxBindings::Signal<MeshRenderer*> changed;
    // Emitted first in the destructor.
    OxBindings::Signal<MeshRenderer*> aboutToBeDestroyed;

    // Cached until the next change; a failure is logged once per recomputation.
    TriangleParsingInfo triangleParsingInfo();
    // Local box of every drawn vertex, recomputed on each call. With no drawn vertex the box is
    // inverted (min at the largest float, max at its negative); without positions it is zero.
    MathUtils::AABB geometryExtent();
    MathUtils::AABB geometryBoundingBox() { return geometryExtent(); }
    MathUtils::Sphere geometryBoundingSphere();
    GeometryBounds geometryBounds();

private:
    void markAndAnnounce();

    OxBindings::ScopedConnection m_materialConnection;
    OxBindings::ScopedConnection m_meshConnection;
    OxBindings::ScopedConnection m_renderStatesConnection;
    bool m_parsingInfoDirty = false;
    TriangleParsingInfo m_parsingInfo;
};

} // namespace Lumora
