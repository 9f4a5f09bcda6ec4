/*
 * Runs the stereo forward algorithm inside a real renderer and checks the state it keeps between
 * frames. Mesh renderers reach the algorithm through the renderer or directly from a test; each
 * becomes a renderable with a slot in a model matrix page, and a frame then builds its pipelines
 * and bind groups and writes its matrix into that slot. The tests follow this bookkeeping through
 * page overflow, slot reuse, compaction, updates and reinstallation. They read the algorithm
 * through a raw pointer, which is good only while the renderer, or a test that took the algorithm
 * back, still owns it.
 */
#include "../render/ClearingAlgorithm.h"
#include "../render/MaterialFixture.h"
#include "StereoForwardTestSupport.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/StandardUniformData.h>
#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>
#include <Lumora/gui/render/stereo_forward/StereoCameraBindGroup.h>

#include <OxGpu/Adapter.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace Lumora;
using Renderable = StereoForwardAlgorithm::RenderData::Renderable;

namespace {

// The 64 bytes of the matrix as they lie in memory, for comparison with a slice of a page.
std::vector<uint8_t> bytesOf(const glm::mat4& matrix)
{
    std::vector<uint8_t> bytes(sizeof(matrix));
    std::memcpy(bytes.data(), &matrix, sizeof(matrix));
    return bytes;
}

// The algorithm installed on the fixture's renderer over an 8x4 two-layer stereo target and a
// one-layer compositing target, drawing the material fixture's forward shader.
template <typename Algorithm> class StereoForwardFixture : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        if (HasFatalFailure())
            return;
        // One vertex buffer with a stride of 12 bytes, which is three 4-byte floats, and one
        // attribute at offset 0.
        mesh.vertexFormat.set(
            {{{0, 12, OxGpu::VertexRate::Vertex}}, {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}});
        auto made = std::make_unique<Algorithm>();
        RenderTargetRef stereo = ClearingAlgorithm::offscreenEntry(extent);
        // Two layers, one per eye; the second entry keeps a single layer and receives the composed
        // image.
        stereo.layers = 2;
        made->renderTargets = {stereo, ClearingAlgorithm::offscreenEntry(extent)};
        made->compositingRenderTargetIndex = 1u;
        // Taken before the move, which leaves made empty.
        algorithm = made.get();
        renderer->setRenderAlgorithm(std::move(made));
    }
    // Uninstalls the algorithm first, while the mesh, material and entities it refers to still
    // exist. The returned owner is dropped at once, so algorithm dangles from here on. The check
    // covers a SetUp that failed before there was a renderer.
    void TearDown() override
    {
        if (renderer)
            renderer->setRenderAlgorithm(nullptr);
        MaterialFixture::TearDown();
    }

    // A mesh renderer on a new entity at `world`; handed to the renderer when `drawn`.
    MeshRenderer* addDrawable(const glm::mat4& world, bool drawn = true)
    {
        // The vector owns entities through pointers, so they keep their addresses as it grows and
        // the returned components stay valid.
        Entity* entity = entities.emplace_back(std::make_unique<Entity>()).get();
        entity->createComponent<Transform>()->worldMatrix = world;
        MeshRenderer* meshRenderer = entity->createComponent<MeshRenderer>();
        meshRenderer->mesh = &mesh;
        meshRenderer->material = &material;
        if (drawn)
            renderer->addMeshRenderer(meshRenderer);
        return meshRenderer;
    }

    void frame()
    {
        // A fatal failure returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(renderer->prepareFrame());
        renderer->render();
        renderer->device()->waitUntilIdle();
    }

    // The slot distance depends on the device's alignment for uniform offsets, so the page tests
    // compute the capacity from it instead of assuming a number.
    uint64_t stride() const
    {
        return StereoForwardAlgorithm::modelMatrixStride(
            renderer->device()->adapter()->properties().limits.minUniformBufferOffsetAlignment);
    }

    std::shared_ptr<FixedExtent> extent = std::make_shared<FixedExtent>(8, 4);
    Lumora::Mesh mesh;
    std::vector<std::unique_ptr<Entity>> entities;
    Algorithm* algorithm = nullptr;
};

using GpuStereoForward = StereoForwardFixture<TestStereoAlgorithm>;

TEST_F(GpuStereoForward, EachTargetGetsItsRecordAndTheStereoRecordIsFoundByIndex)
{
    ASSERT_EQ(algorithm->renderTargetsData.size(), 2u);
    StereoForwardAlgorithm::RenderTargetData* stereo = algorithm->renderTargetData(0);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->target->layers(), 2u);
    EXPECT_EQ(algorithm->renderTarget(0), stereo->target);
    EXPECT_EQ(algorithm->renderTarget(1)->layers(), 1u);
    EXPECT_EQ(algorithm->renderTarget(2), nullptr);

    // Assigning the list takes effect at once: the records go without a frame in between.
    algorithm->renderTargets = std::vector<RenderTargetRef>{};
    EXPECT_TRUE(algorithm->renderTargetsData.empty());
}

TEST_F(GpuStereoForward, DrawablesGetPipelinesAndTheirMatricesReachTheirPageSlots)
{
    StereoCamera camera;
    camera.interocularDistance = 0.2f;
    camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    algorithm->camera = &camera;
    std::vector<glm::mat4> worlds;
    // The translations differ in x, running from 1 to 3, so a matrix in the wrong slot would be
    // noticed.
    for (int i = 0; i < 3; ++i)
        worlds.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(float(i) + 1.0f, -2.0f, 0.5f)));
    for (const glm::mat4& world : worlds)
        addDrawable(world);

    frame();

    ASSERT_EQ(algorithm->renderables.size(), 3u);
    ASSERT_EQ(algorithm->modelMatrixPages.size(), 1u);
    const ModelMatrixUBO& page = algorithm->modelMatrixPages[0];
    for (size_t i = 0; i < 3; ++i) {
        const Renderable& r = algorithm->renderables[i];
        EXPECT_FALSE(r.dirty);
        // Bit 0 stands for the one default phase, and pipelines has one entry to match.
        EXPECT_EQ(r.phaseMask, 1u);
        ASSERT_EQ(r.pipelines.size(), 1u);
        EXPECT_NE(r.pipelines[0], nullptr);
        EXPECT_EQ(r.worldMatrix, worlds[i]);
        EXPECT_EQ(r.slotIndex, i);
        // The dynamic offset is what selects the slot at draw time. At a stride of 256, for
        // example, slot 2 starts at byte 512, and its matrix fills the first 64 bytes from there.
        EXPECT_EQ(r.entityBindGroup->dynamicOffset, r.slotIndex * page.stride);
        const size_t offset = r.slotIndex * page.stride;
        EXPECT_EQ(std::vector<uint8_t>(page.data.begin() + offset, page.data.begin() + offset + 64),
                  bytesOf(worlds[i]));
    }
    // The default phase's depth states and the stereo target complete the drawables' states.
    EXPECT_EQ(materialRecord().handlers.size(), 1u);

    // A reference into the algorithm, so the checks after the second frame see the updated values.
    const auto& eyes = *algorithm->stereoCameraBindGroup;
    EXPECT_TRUE(eyes.buffer.isValid());
    EXPECT_EQ(eyes.left.viewMatrix, camera.leftEyeViewMatrix.get());
    EXPECT_FALSE(eyes.mono);

    // Mono is read at the next update, without the dirty rebuild.
    algorithm->compositingMode = StereoForwardAlgorithm::CompositingMode::Mono;
    EXPECT_FALSE(algorithm->dirty);
    frame();
    EXPECT_TRUE(eyes.mono);
    const std::vector<uint8_t> centre = Render::cameraUniformData(eyes.centre);
    const std::vector<uint8_t> uploaded = eyes.uniformData();
    // The centre camera's block comes last, from byte 448 to the end of the uploaded data.
    EXPECT_EQ(std::vector<uint8_t>(uploaded.begin() + 448, uploaded.end()), centre);
}

TEST_F(GpuStereoForward, APageHoldsItsCapacityAndTheNextRenderableOpensASecondOne)
{
    const uint64_t capacity = ModelMatrixUBO::byteSize / stride();
    // Handed to the algorithm directly and without a frame, since slots are assigned when a
    // renderable is added.
    for (uint64_t i = 0; i < capacity; ++i)
        algorithm->addMeshRenderer(addDrawable(glm::mat4(1.0f), false));
    ASSERT_EQ(algorithm->modelMatrixPages.size(), 1u);
    // Slots count from 0, so the full page ends at capacity - 1 and one more renderable has to
    // start page 1 at slot 0.
    EXPECT_EQ(algorithm->renderables.back().slotIndex, capacity - 1);
    EXPECT_EQ(algorithm->modelMatrixPages[0].usedSlots.size(), capacity);

    algorithm->addMeshRenderer(addDrawable(glm::mat4(1.0f), false));

    ASSERT_EQ(algorithm->modelMatrixPages.size(), 2u);
    EXPECT_EQ(algorithm->renderables.back().pageIndex, 1u);
    EXPECT_EQ(algorithm->renderables.back().slotIndex, 0u);
    EXPECT_EQ(algorithm->modelMatrixPages[1].data.size(), ModelMatrixUBO::byteSize);
}

TEST_F(GpuStereoForward, ARemovedRenderablesSlotIsTakenByTheNextOne)
{
    std::vector<MeshRenderer*> meshRenderers;
    for (int i = 0; i < 5; ++i) {
        meshRenderers.push_back(addDrawable(glm::mat4(1.0f), false));
        algorithm->addMeshRenderer(meshRenderers.back());
    }
    // Slots 0 to 4 are taken. Removal closes the gap in the list but not in the page: the last
    // renderable moves to list position 3, while the freed slot 3 waits for the next one.
    algorithm->removeMeshRenderer(meshRenderers[3]);
    EXPECT_EQ(algorithm->renderables.size(), 4u);
    EXPECT_EQ(algorithm->renderables[3].meshRenderer, meshRenderers[4]); // order kept
    EXPECT_FALSE(algorithm->modelMatrixPages[0].usedSlots[3]);

    algorithm->addMeshRenderer(addDrawable(glm::mat4(1.0f), false));

    EXPECT_EQ(algorithm->renderables.back().pageIndex, 0u);
    EXPECT_EQ(algorithm->renderables.back().slotIndex, 3u);
    // Removing or updating what was never added does nothing.
    MeshRenderer stranger;
    algorithm->removeMeshRenderer(&stranger);
    algorithm->updateMeshRenderer(&stranger);
    EXPECT_EQ(algorithm->renderables.size(), 5u);
}

// An emptied first page goes; the renderables behind it follow their page down, so that none
// addresses a page outside the list, and their matrices still reach the right slot.
TEST_F(GpuStereoForward, CompactingRenumbersTheRenderablesOfTheMovedPages)
{
    const uint64_t capacity = ModelMatrixUBO::byteSize / stride();
    std::vector<MeshRenderer*> first;
    for (uint64_t i = 0; i < capacity; ++i)
        first.push_back(addDrawable(glm::mat4(1.0f)));
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 5));
    // The one drawable beyond the first page's capacity, so it lands in slot 0 of page 1.
    addDrawable(world);
    frame();
    ASSERT_EQ(algorithm->modelMatrixPages.size(), 2u);
    ASSERT_EQ(algorithm->renderables.back().pageIndex, 1u);

    for (MeshRenderer* meshRenderer : first)
        renderer->removeMeshRenderer(meshRenderer);
    // The checks follow a whole frame, by which time the empty page is gone and the remaining
    // matrix has been written.
    frame();

    ASSERT_EQ(algorithm->modelMatrixPages.size(), 1u);
    ASSERT_EQ(algorithm->renderables.size(), 1u);
    const Renderable& moved = algorithm->renderables[0];
    EXPECT_EQ(moved.pageIndex, 0u);
    // The bind group keeps a page number of its own, which has to change along with the
    // renderable's.
    EXPECT_EQ(moved.entityBindGroup->pageIndex, 0u);
    // Moving a page leaves the slots inside it as they were.
    EXPECT_EQ(moved.slotIndex, 0u);
    EXPECT_TRUE(algorithm->modelMatrixPages[0].usedSlots[0]);
    const std::vector<uint8_t>& data = algorithm->modelMatrixPages[0].data;
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 64), bytesOf(world));
}

// The counterpart to compaction: with no other page left, the empty one and its buffer are kept
// for later renderables.
TEST_F(GpuStereoForward, TheOnlyPageStaysWhenItEmpties)
{
    MeshRenderer* meshRenderer = addDrawable(glm::mat4(1.0f));
    frame();
    renderer->removeMeshRenderer(meshRenderer);
    frame();
    ASSERT_EQ(algorithm->modelMatrixPages.size(), 1u);
    EXPECT_TRUE(algorithm->modelMatrixPages[0].buffer.isValid());
}

TEST_F(GpuStereoForward, MoreThanThirtyTwoPhasesFailTheUpdateWithAClearError)
{
    addDrawable(glm::mat4(1.0f));
    frame();
    // One more than a mask of 32 bits can hold: phase 32 would need a bit beyond position 31.
    algorithm->renderPhases = std::vector<StereoForwardAlgorithm::RenderPhase>(33);

    try {
        // Called directly, so the exception arrives here and not somewhere inside a frame.
        algorithm->updateFrame(0);
        FAIL() << "33 phases were accepted";
    } catch (const std::out_of_range& error) {
        EXPECT_EQ(std::string(error.what()), "invalid bitset position");
    }
    EXPECT_NE(log.text().find("critical: 33 render phases given; at most 32 can be used"), std::string::npos)
        << log.text();

    // Back within the mask the next update builds the renderables again.
    algorithm->renderPhases = {StereoForwardAlgorithm::defaultRenderPhase()};
    // The failed update must not leave the algorithm stuck; one ordinary frame has to restore the
    // pipeline of the existing renderable.
    frame();
    EXPECT_NE(algorithm->renderables[0].pipelines.at(0), nullptr);
}

TEST_F(GpuStereoForward, UpdatingAMeshRendererRebuildsItsBindGroupsForAnUnchangedPipeline)
{
    MeshRenderer* meshRenderer = addDrawable(glm::mat4(1.0f));
    frame();
    // Stays valid for the whole test, as no renderable is added or removed after this.
    const Renderable& r = algorithm->renderables[0];
    Render::GraphicsPipeline* pipeline = r.pipelines[0];
    ASSERT_EQ(r.entityBindGroup->collections.size(), 1u);
    const auto before = r.entityBindGroup->collections.begin()->second.bindGroups.at(0).handle();

    // Only marks the renderable as dirty; the next frame does the rebuilding.
    algorithm->updateMeshRenderer(meshRenderer);
    EXPECT_TRUE(r.dirty);
    frame();

    // The pipeline pointer is unchanged, so a rebuild that depended on a new pipeline would have
    // kept the old bind group. The differing handle shows that it was replaced.
    EXPECT_EQ(r.pipelines[0], pipeline);
    ASSERT_EQ(r.entityBindGroup->collections.size(), 1u);
    EXPECT_NE(r.entityBindGroup->collections.begin()->second.bindGroups.at(0).handle(), before);
}

TEST_F(GpuStereoForward, ReinstallingBuildsTheGlobalBuffersAndPipelinesAgain)
{
    addDrawable(glm::mat4(1.0f));
    frame();
    // The returned owner keeps the algorithm alive, so its raw pointer can still be read while it
    // is uninstalled.
    std::unique_ptr<RenderAlgorithm> removed = renderer->setRenderAlgorithm(nullptr);
    EXPECT_TRUE(algorithm->renderables.empty());
    EXPECT_TRUE(algorithm->modelMatrixPages.empty());
    EXPECT_TRUE(algorithm->graphicsPipelines().empty());

    renderer->setRenderAlgorithm(std::move(removed));
    frame();

    // Nothing was added again by the test: the renderer still knows the mesh renderer and passes
    // it on when the algorithm is installed.
    ASSERT_EQ(algorithm->renderables.size(), 1u);
    EXPECT_NE(algorithm->renderables[0].pipelines.at(0), nullptr);
    EXPECT_TRUE(algorithm->stereoCameraBindGroup->buffer.isValid());
    EXPECT_TRUE(algorithm->lightBindGroup->buffer.isValid());
}

// Counts the updates the renderer asks for, without the base's own refresh request; as the
// updates prepare nothing, its frames upload nothing.
class RefreshCounter : public TestStereoAlgorithm
{
public:
    void updateFrame(uint32_t) override { ++updates; }
    void uploadBindGroupData(OxGpu::CommandRecorder*, uint32_t) override {}
    int updates = 0;
};

using GpuStereoForwardRefresh = StereoForwardFixture<RefreshCounter>;

TEST_F(GpuStereoForwardRefresh, AClearColourChangeRefreshesBothFramesOnceInstalled)
{
    for (int i = 0; i < 4; ++i)
        frame();
    ASSERT_EQ(algorithm->updates, 2); // the first use of each frame index
    algorithm->clearColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    // Four frames use each of the two frame indices twice, yet each index is refreshed once, which
    // takes the count from 2 to 4.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(algorithm->updates, 4);

    std::unique_ptr<RenderAlgorithm> removed = renderer->setRenderAlgorithm(nullptr);
    // The value must be stored even when there is nobody to notify.
    algorithm->clearColor = glm::vec4(0.0f, 1.0f, 0.0f, 1.0f); // no renderer to refresh
    EXPECT_EQ(algorithm->clearColor.get(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

} // namespace
