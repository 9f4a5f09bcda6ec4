#include <Lumora/gui/TriangleBoundingVolume.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/VertexPositionReader.h>

#include <OxUtils/InParts.h>
#include <OxUtils/Logging.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <tuple>

namespace Lumora {

namespace {

using Corners = TriangleBoundingVolume::Corners;
using Node = MathUtils::Octree::Node;

// The world segment's two ends in the volume's space: the local ray covers exactly the same
// stretch of space, so a hit's fraction of it is the fraction of the world segment as well.
MathUtils::Ray localRayOf(const MathUtils::Ray& ray, const glm::mat4& worldMatrix)
{
    const glm::mat4 inverse = glm::inverse(worldMatrix);
    const glm::vec3 start(inverse * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 end(inverse * glm::vec4(ray.origin + ray.direction * ray.length, 1.0f));
    const glm::vec3 along = end - start;
    const float length = glm::length(along);
    MathUtils::Ray local;
    local.origin = start;
    local.direction = length > 0.0f ? along / length : glm::vec3(0.0f);
    local.length = length;
    return local;
}

// Where the renderer's positions are read, as the triangle walk reads them; none when they
// cannot be.
std::optional<VertexPositionReader> positionReaderOf(MeshRenderer* renderer)
{
    const MeshRenderer::TriangleParsingInfo info = renderer->triangleParsingInfo();
    const Mesh* const mesh = renderer->mesh.get();
    if (info.vertexBufferIndex < 0 || !mesh)
        return std::nullopt;
    const std::vector<Buffer*>& buffers = mesh->vertexBuffers.get();
    if (size_t(info.vertexBufferIndex) >= buffers.size() || !buffers[info.vertexBufferIndex])
        return std::nullopt;
    const uint64_t step = TriangleVisitor::positionStep(info.positionFormat, info.stride);
    if (step == 0)
        return std::nullopt;
    return VertexPositionReader(info.positionFormat, buffers[info.vertexBufferIndex]->data.get(), info.offset,
                                step);
}

// Tests the triangles of the crossed leaves in place. A triangle filed in several crossed
// leaves is tested once per leaf, but only its first hit is kept, and hits come out ordered
// by the vertex numbers of the winding hit: the result equals testing the sorted, duplicate-free
// union of the leaves' triangles (both windings of each when both faces count).
void testCachedTriangles(const TriangleBoundingVolume::TriangleOctree& octree,
                         const VertexPositionReader& reader, bool bothFaces,
                         TriangleBoundingVolume::HitTestContext& context)
{
    struct Found
    {
        std::tuple<uint32_t, uint32_t, uint32_t> key;
        RayHit hit;
    };
    std::vector<Found> found;
    const auto test = [&](uint32_t a, const glm::vec3& pa, uint32_t b, const glm::vec3& pb, uint32_t c,
                          const glm::vec3& pc) {
        const size_t before = context.hits.size();
        context.testTriangle(a, pa, b, pb, c, pc);
        if (context.hits.size() == before)
            return false;
        found.push_back({{a, b, c}, context.hits.back()});
        context.hits.pop_back();
        return true;
    };
    const auto testFiled = [&](uint32_t triangle) {
        const Corners& t = octree.corners(triangle);
        glm::vec3 pa, pb, pc;
        if (!reader.read(t.a, pa) || !reader.read(t.b, pb) || !reader.read(t.c, pc))
            return;
        // A segment meets at most one of the two windings.
        if (!test(t.a, pa, t.b, pb, t.c, pc) && bothFaces)
            test(t.c, pc, t.b, pb, t.a, pa);
    };
    for (const Node* leaf : octree.octree().intersectLine(context.localRay.toSegment()))
        octree.forEachTriangleNear(leaf, context.localRay, testFiled);
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.key < b.key; });
    const Found* previous = nullptr;
    for (const Found& f : found) {
        if (!previous || previous->key != f.key)
            context.hits.push_back(f.hit);
        previous = &f;
    }
}

void warnUnpicked(const std::exception& error)
{
    OX_WARN(spdlog::default_logger(), "Lumora::TriangleBoundingVolume",
            "The triangles of a mesh could not be sorted for picking: {}", error.what());
}

} // namespace

// What a background build reads and makes: copies of the renderer's positions and indices
// taken on the volume's thread, so that the build shares nothing with it but the flag.
struct TriangleBoundingVolume::Build
{
    MathUtils::AABB bounds;
    OxGpu::PrimitiveTopology topology = OxGpu::PrimitiveTopology::TriangleList;
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    std::unique_ptr<TriangleOctree> octree;

    std::atomic<bool> finished{false};

    // A build that fails (no memory for a huge mesh, no thread to be had) leaves the volume
    // without its tree: that mesh is not picked, and the program goes on.
    void run()
    {
        try {
            sortTriangles();
        } catch (const std::exception& error) {
            octree.reset();
            warnUnpicked(error);
        }
        positions = {};
        indices = {};
    }

    void sortTriangles()
    {
        std::vector<Corners> triangles;
        CachedTriangleVisitor visitor(topology, triangles);
        const auto* bytes = reinterpret_cast<const uint8_t*>(positions.data());
        visitor.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT,
                               std::span(bytes, positions.size() * sizeof(glm::vec3)), sizeof(glm::vec3), 0,
                               indices);
        indices = {};
        octree = std::make_unique<TriangleOctree>(bounds, positions, std::move(triangles));
    }
};

// ---- HitTestContext

void TriangleBoundingVolume::HitTestContext::testTriangle(uint64_t, const glm::vec3& a, uint64_t,
                                                          const glm::vec3& b, uint64_t, const glm::vec3& c)
{
    float t = 0.0f;
    const auto weights = MathUtils::segmentTriangleIntersection(localRay, a, b, c, t);
    if (!weights)
        return;
    const glm::vec3 local = weights->x * a + weights->y * b + weights->z * c;
    const glm::vec3 world(worldMatrix * glm::vec4(local, 1.0f));
    hits.push_back(RayHit{entity, volume, t, world, 0, 0, -1});
}

// ---- Visitors

TriangleBoundingVolume::CachedTriangleVisitor::CachedTriangleVisitor(OxGpu::PrimitiveTopology topology,
                                                                     std::vector<Corners>& triangles)
    : TriangleVisitor(topology), m_triangles(triangles)
{
}

void TriangleBoundingVolume::CachedTriangleVisitor::onTriangle(uint64_t indexA, const glm::vec3&,
                                                               uint64_t indexB, const glm::vec3&,
                                                               uint64_t indexC, const glm::vec3&)
{
    // Vertex numbers beyond 32 bits would need more vertex data than a process can hold.
    m_triangles.push_back({uint32_t(indexA), uint32_t(indexB), uint32_t(indexC)});
}

TriangleBoundingVolume::IntersectTriangleVisitor::IntersectTriangleVisitor(OxGpu::PrimitiveTopology topology,
                                                                           HitTestContext& context,
                                                                           bool backFaceCulling)
    : TriangleVisitor(topology), m_context(context), m_backFaceCulling(backFaceCulling)
{
}

void TriangleBoundingVolume::IntersectTriangleVisitor::onTriangle(uint64_t indexA, const glm::vec3& a,
                                                                  uint64_t indexB, const glm::vec3& b,
                                                                  uint64_t indexC, const glm::vec3& c)
{
    m_context.testTriangle(indexA, a, indexB, b, indexC, c);
    if (!m_backFaceCulling)
        m_context.testTriangle(indexC, c, indexB, b, indexA, a);
}

// ---- TriangleBoundingVolume

TriangleBoundingVolume::TriangleBoundingVolume()
{
    cacheTriangles.valueChanged().connect([this](const bool&) { rebuild(); });
    backFaceCulling.valueChanged().connect([this](const bool&) { rebuild(); });
    meshRenderer.valueChanged().connect(
        [this](MeshRenderer* const& renderer) { onMeshRendererChanged(renderer); });
}

TriangleBoundingVolume::~TriangleBoundingVolume()
{
    dropBuild();
}

void TriangleBoundingVolume::onMeshRendererChanged(MeshRenderer* renderer)
{
    m_rendererChangedConnection = OxBindings::ConnectionHandle();
    m_rendererDestroyedConnection = OxBindings::ConnectionHandle();
    if (renderer) {
        m_rendererChangedConnection = renderer->changed.connect([this](MeshRenderer*) { rebuild(); });
        m_rendererDestroyedConnection =
            renderer->aboutToBeDestroyed.connect([this](MeshRenderer*) { meshRenderer = nullptr; });
    }
    rebuild();
}

void TriangleBoundingVolume::dropBuild()
{
    // The build holds only its own copies: waiting for it is all that keeps it from outliving
    // the volume.
    if (m_buildThread.joinable())
        m_buildThread.join();
    m_build.reset();
    m_buildPending = false;
    m_buildWaitsForThread = false;
}

void TriangleBoundingVolume::rebuild()
{
    m_octree.reset();
    dropBuild();
    MeshRenderer* const renderer = meshRenderer.get();
    if (!renderer) {
        localSphere = MathUtils::Sphere{};
        localAABB = MathUtils::AABB{};
        return;
    }
    const MeshRenderer::GeometryBounds bounds = renderer->geometryBounds();
    localSphere = bounds.sphere;
    localAABB = bounds.box;
    if (!cacheTriangles.get())
        return;
    m_buildPending = true;
    if (!buildInBackground.get())
        finishBuilding();
}

void TriangleBoundingVolume::startBuilding()
{
    m_buildPending = false;
    MeshRenderer* const renderer = meshRenderer.get();
    const std::optional<VertexPositionReader> reader = renderer ? positionReaderOf(renderer) : std::nullopt;
    auto build = std::make_shared<Build>();
    build->bounds = localAABB.get();
    build->topology = topology.get();
    if (reader) {
        build->positions.resize(reader->readableCount());
        for (uint64_t v = 0; v < build->positions.size(); ++v)
            reader->read(v, build->positions[v]);
        // An indexed mesh whose indices are not on the CPU has no known triangles; one with an
        // index buffer of size 0 is walked as a non-indexed one.
        const Buffer* indexBuffer = renderer->mesh.get()->indexBuffer.get();
        if (indexBuffer && indexBuffer->size.get() >= sizeof(uint32_t)) {
            const OxUtils::ByteArray& indexData = indexBuffer->data.get();
            build->indices.resize(std::min<uint64_t>(indexBuffer->size.get(), indexData.size()) /
                                  sizeof(uint32_t));
            if (build->indices.empty())
                build->positions.clear();
            std::memcpy(build->indices.data(), indexData.data(), build->indices.size() * sizeof(uint32_t));
        }
    }
    m_build = build;
    if (buildInBackground.get())
        startBuildThread();
    else
        build->run();
}

void TriangleBoundingVolume::startBuildThread()
{
    try {
        m_buildThread = OxUtils::helperStarter()([build = m_build] {
            build->run();
            build->finished = true;
        });
        m_buildWaitsForThread = false;
    } catch (const std::exception& error) {
        // Like a failed build, but a passing shortage of threads: the next hit test tries
        // again with the copies already taken, and says nothing more until a thread starts.
        if (!m_buildWaitsForThread)
            warnUnpicked(error);
        m_buildWaitsForThread = true;
    }
}

void TriangleBoundingVolume::adoptFinishedBuild()
{
    if (!m_build || m_buildWaitsForThread)
        return;
    if (m_buildThread.joinable()) {
        if (!m_build->finished)
            return;
        m_buildThread.join();
    }
    m_octree = std::move(m_build->octree);
    m_build.reset();
}

void TriangleBoundingVolume::startWaitingBuild()
{
    if (m_buildPending)
        startBuilding();
    else if (m_buildWaitsForThread)
        startBuildThread();
}

void TriangleBoundingVolume::finishBuilding()
{
    startWaitingBuild();
    if (m_buildThread.joinable())
        m_buildThread.join();
    adoptFinishedBuild();
}

std::vector<RayHit> TriangleBoundingVolume::hitTest(const MathUtils::Ray& ray)
{
    // Any ray starts a build waiting in the background: it is needed from now on.
    startWaitingBuild();
    adoptFinishedBuild();

    MeshRenderer* const renderer = meshRenderer.get();
    if (!renderer || BoundingVolume::hitTest(ray).empty() || !std::isfinite(ray.length))
        return {};

    HitTestContext context;
    context.worldMatrix = worldMatrix.get();
    context.worldRay = ray;
    context.localRay = localRayOf(ray, context.worldMatrix);
    context.entity = entity.get();
    context.volume = this;

    if (cacheTriangles.get()) {
        const std::optional<VertexPositionReader> reader = positionReaderOf(renderer);
        if (m_octree && reader)
            testCachedTriangles(*m_octree, *reader, !backFaceCulling.get(), context);
    } else {
        IntersectTriangleVisitor visitor(topology.get(), context, backFaceCulling.get());
        visitor.visit(renderer);
    }
    return std::move(context.hits);
}

} // namespace Lumora
