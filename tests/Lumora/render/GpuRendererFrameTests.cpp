/*
 * Steps the renderer through frames without a window and checks what it asks of its algorithm,
 * which semaphores it waits on and which GPU resources it keeps. A ClearingAlgorithm is installed
 * through the fixture and records the renderer's calls, submissions and waits, which the tests
 * compare with exact expectations. The recorded calls pile up, so tests clear them before the step
 * they want to look at. Many of the numbers follow from two frame indices that take turns and move
 * on only when a frame is submitted.
 */
#include "RenderAspectFixture.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/OffscreenRenderAreaManager.h>
#include <Lumora/gui/render/PerThreadGpuContexts.h>
#include <Lumora/gui/render/StagingContext.h>

#include <OxGpu/Adapter.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/OxGpu/DrawingTestSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <system_error>

using namespace Lumora;

namespace {

using GpuRendererFrames = RenderAspectFixture;

// Counts entries equal to the whole string, so "updateFrame 0" does not match a longer call. The
// result is an int so that it compares with plain literals without a sign mismatch.
int count(const std::vector<std::string>& calls, const std::string& call)
{
    return int(std::count(calls.begin(), calls.end(), call));
}

// The scene may reach the renderer before any algorithm: what it made is released through the
// deleter of the thread the render aspect was made on.
TEST_F(GpuRendererFrames, SceneChangesBeforeTheFirstAlgorithm)
{
    Entity* root = setRoot();
    auto mesh = std::make_unique<Mesh>();
    mesh->setVertexData({OxUtils::ByteArray(36, 1)});
    // Both addresses are noted while the mesh is alive. After the reset below they dangle and
    // serve only as lookup keys, so they must not be dereferenced.
    const Buffer* vertices = mesh->vertexBuffers.get().at(0);
    const Mesh* meshKey = mesh.get();
    root->createComponent<MeshRenderer>()->mesh = mesh.get();
    frame();
    ASSERT_NE(renderer->bufferStorage()->resource(vertices), nullptr);
    ASSERT_NE(renderer->meshStorage()->resource(meshKey), nullptr);

    // Destroying the mesh takes its vertex buffer along; the renderer lets go of both resources by
    // the end of the next frame, although no algorithm was ever installed.
    mesh.reset();
    frame();
    EXPECT_EQ(renderer->bufferStorage()->resource(vertices), nullptr);
    EXPECT_EQ(renderer->meshStorage()->resource(meshKey), nullptr);
}

TEST_F(GpuRendererFrames, NoAlgorithmOrNoTargetMeansNoFrame)
{
    EXPECT_FALSE(renderer->prepareFrame());

    // An algorithm without render targets is installed. Three attempts must submit nothing, update
    // nothing and leave the index at 0.
    install();
    frames(3);
    EXPECT_EQ(algorithm->submissions, 0u);
    EXPECT_EQ(count(algorithm->calls, "updateFrame 0"), 0);
    EXPECT_EQ(renderer->frameIndex(), 0u);
}

// Without a window every frame waits on the previous frame's render-finished semaphore and
// nothing is presented; many frames in a row neither hang nor trip the validation.
TEST_F(GpuRendererFrames, OffscreenFramesChainThroughTheRenderFinishedSemaphore)
{
    auto extent = std::make_shared<FixedExtent>(8, 6);
    install({ClearingAlgorithm::offscreenEntry(extent)});
    constexpr int frameCount = 40;
    frames(frameCount);

    ASSERT_EQ(algorithm->submissions, uint32_t(frameCount));
    // The first frame has no predecessor, so a wait here would be on a semaphore nobody signals.
    EXPECT_TRUE(algorithm->submittedWaits[0].empty());
    for (int i = 1; i < frameCount; ++i) {
        ASSERT_EQ(algorithm->submittedWaits[i].size(), 1u) << "frame " << i;
        // Frame i waits on the semaphore of the frame before it: frame 1 on number 0, frame 2 on
        // number 1, frame 3 on number 0 again.
        EXPECT_EQ(algorithm->submittedWaits[i][0], algorithm->renderFinishedSemaphore((i - 1) % 2))
            << "frame " << i;
    }
    EXPECT_EQ(renderer->frameIndex(), uint32_t(frameCount % 2));
    // Nothing asks for refreshes after the first use of each frame index.
    EXPECT_EQ(count(algorithm->calls, "updateFrame 0"), 1);
    EXPECT_EQ(count(algorithm->calls, "updateFrame 1"), 1);

    // The last frame may still be drawing, so the device has to be idle before its target is read
    // back.
    renderer->device()->waitUntilIdle();
    RenderTarget* target = algorithm->renderTarget(0);
    ASSERT_NE(target, nullptr);
    const OxGpuTest::Image image = OxGpuTest::readBack(*renderer->device(), *target->texture(0), 8, 6);
    EXPECT_TRUE(OxGpuTest::near(image.pixel(3, 3), {64, 128, 191, 255}));
}

TEST_F(GpuRendererFrames, AWatchedResizeRecreatesTheOffscreenTarget)
{
    auto extent = std::make_shared<FixedExtent>(8, 8);
    install({ClearingAlgorithm::offscreenEntry(extent)});
    // Two frames take both indices through their first update, so the updates counted later can
    // only come from the resize.
    frames(2);
    algorithm->calls.clear();

    // The algorithm's entry shares this object, so changing it here is all that tells the renderer
    // about the new size.
    extent->w = 16;
    extent->h = 4;
    frames(2);
    RenderTarget* target = algorithm->renderTarget(0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width(), 16u);
    EXPECT_EQ(target->height(), 4u);
    // Two frames ran after the change but only one recreated the target: the second found the size
    // unchanged.
    EXPECT_EQ(count(algorithm->calls, "releaseRenderTargetResources"), 1);
    EXPECT_EQ(count(algorithm->calls, "createRenderTargetResources"), 1);
    // A new target makes the algorithm update both frame indices again.
    EXPECT_EQ(count(algorithm->calls, "updateFrame 0"), 1);
    EXPECT_EQ(count(algorithm->calls, "updateFrame 1"), 1);
}

// A frame that is prepared but not submitted keeps its fence signalled and its index: the next
// attempts neither block nor skip a frame index.
TEST_F(GpuRendererFrames, FramesThatAreNotSubmittedLeaveNothingToWaitFor)
{
    install({ClearingAlgorithm::offscreenEntry(std::make_shared<FixedExtent>(4, 4))});
    frame();
    ASSERT_EQ(renderer->frameIndex(), 1u);

    // Five attempts in a row would hang if an unsubmitted frame had reset its fence, since nothing
    // would ever signal it again.
    algorithm->ready = false;
    frames(5);
    EXPECT_EQ(algorithm->submissions, 1u);
    EXPECT_EQ(renderer->frameIndex(), 1u);

    algorithm->ready = true;
    engine->running = false; // its last frame runs at once and is neither submitted nor presented
    frames(3);
    EXPECT_EQ(algorithm->submissions, 1u);
    EXPECT_EQ(renderer->frameIndex(), 1u);

    engine->running = true;
    frames(4);
    // One submission came before, and five are added by a restart followed by four requested
    // frames, so the restart itself brings one. Five steps from index 1 end at index 0.
    EXPECT_EQ(algorithm->submissions, 6u);
    EXPECT_EQ(renderer->frameIndex(), 0u);
}

// Deferred objects and staging memory follow the fences, not the algorithm's refresh requests.
TEST_F(GpuRendererFrames, DeferredObjectsGoOnceBothFrameSlotsCompletedWithoutRefreshes)
{
    install({ClearingAlgorithm::offscreenEntry(std::make_shared<FixedExtent>(4, 4))});
    frames(4);
    OxGpuUtils::ResourceDeleter* deleter = renderer->resourceDeleter();
    ASSERT_NE(deleter, nullptr);
    OxGpu::BufferOptions options;
    options.size = 64;
    options.usage = 0x80;
    // The buffer is moved into the current frame's list, so from here on the deleter owns it and
    // decides when it is destroyed.
    deleter->resourcesForCurrentFrame().buffers.push_back(renderer->device()->createBuffer(options));
    ASSERT_FALSE(deleter->frames().empty());

    // Four frames are done, so these three use the indices 0, 1 and 0. By then both slots have
    // been waited for since the buffer was handed over, and no frame can still be using it.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(renderer->stagingContext()->frameIndex(), uint32_t((4 + i) % 2)) << "frame " << i;
    }
    EXPECT_TRUE(deleter->frames().empty());
    // The count covers the whole test: index 0 was refreshed only on its first use, so the release
    // cannot have depended on a refresh.
    EXPECT_EQ(count(algorithm->calls, "updateFrame 0"), 1);
}

TEST_F(GpuRendererFrames, ReplacingTheAlgorithmReleasesTheOldAndPreparesTheNewOncePerTarget)
{
    auto extent = std::make_shared<FixedExtent>(4, 4);
    // Both entries share one extent but remain two targets, so creation and release calls are
    // expected twice.
    ClearingAlgorithm* first =
        install({ClearingAlgorithm::offscreenEntry(extent), ClearingAlgorithm::offscreenEntry(extent)});
    EXPECT_EQ(count(first->calls, "createRenderTargetResources"), 2);
    frames(3);
    first->calls.clear();

    auto second = std::make_unique<ClearingAlgorithm>();
    ClearingAlgorithm* next = second.get();
    second->renderTargets = {ClearingAlgorithm::offscreenEntry(extent),
                             ClearingAlgorithm::offscreenEntry(extent)};
    std::unique_ptr<RenderAlgorithm> returned = aspect->setRenderAlgorithm(std::move(second));
    // The fixture still points at the first algorithm, whose ownership has just come back to the
    // test, so its pointer is moved to the installed one.
    algorithm = next;

    ASSERT_EQ(returned.get(), first);
    EXPECT_EQ(first->renderer(), nullptr);
    EXPECT_EQ(count(first->calls, "releaseRenderTargetResources"), 2);
    EXPECT_EQ(count(first->calls, "releaseResources"), 1);
    EXPECT_FALSE(first->renderFinishedSemaphore(0).isValid());
    // The order is part of the check: the algorithm's own resources come first, then one call for
    // each target, and nothing else before the first frame.
    EXPECT_EQ(next->calls, (std::vector<std::string>{"initializeResources", "createRenderTargetResources",
                                                     "createRenderTargetResources"}));

    // The first frame of the new algorithm waits on none of the old one's semaphores.
    frames(2);
    ASSERT_EQ(next->submissions, 2u);
    EXPECT_TRUE(next->submittedWaits[0].empty());
    // The two counts are added because only the total matters: two frames, each using an index new
    // to this algorithm, whichever comes first.
    EXPECT_EQ(count(next->calls, "updateFrame 0") + count(next->calls, "updateFrame 1"), 2);

    // Installed again, it gets fresh semaphores.
    const auto oldSemaphore = next->renderFinishedSemaphore(0);
    // Swaps the first algorithm back in, which hands the second one back and releases its
    // semaphores. The next line installs the second again and drops the returned first, so that
    // pointer must not be used from there on.
    std::unique_ptr<RenderAlgorithm> second2 = aspect->setRenderAlgorithm(std::move(returned));
    aspect->setRenderAlgorithm(std::move(second2));
    EXPECT_TRUE(next->renderFinishedSemaphore(0).isValid());
    EXPECT_NE(next->renderFinishedSemaphore(0), oldSemaphore);
    frames(2);
}

// The registration rule: complete (on an entity, with mesh and material) means handed over.
TEST_F(GpuRendererFrames, MeshRenderersReachTheAlgorithmOnceComplete)
{
    // No frames are run in this test. The renderer's methods are called directly, so each recorded
    // call belongs to the line just before it.
    install();
    algorithm->calls.clear();
    Entity entity;
    Mesh mesh;
    Material material;
    auto* first = entity.createComponent<MeshRenderer>();
    auto* second = entity.createComponent<MeshRenderer>();
    algorithm->names = {{first, "first"}, {second, "second"}};
    first->mesh = &mesh;

    renderer->addMeshRenderer(first);
    EXPECT_TRUE(algorithm->calls.empty()) << "added without a material";

    first->material = &material;
    // The algorithm sees an add and not an update, because this is the first time it hears of the
    // now complete component.
    renderer->updateMeshRenderer(first);
    EXPECT_EQ(algorithm->calls, std::vector<std::string>{"addMeshRenderer first"});

    algorithm->calls.clear();
    second->mesh = &mesh;
    second->material = &material;
    renderer->addMeshRenderer(second);
    // Both components sit on this entity and are registered, but the update of the entity reaches
    // the algorithm for the first one only.
    renderer->updateEntity(&entity);
    EXPECT_EQ(algorithm->calls,
              (std::vector<std::string>{"addMeshRenderer second", "updateMeshRenderer first"}));

    algorithm->calls.clear();
    // Losing the mesh makes the component incomplete again, so an update turns into a removal. The
    // explicit removal that follows then has nothing left to report.
    first->mesh = nullptr;
    renderer->updateMeshRenderer(first);
    EXPECT_EQ(algorithm->calls, std::vector<std::string>{"removeMeshRenderer first"});

    algorithm->calls.clear();
    renderer->removeMeshRenderer(first);
    EXPECT_TRUE(algorithm->calls.empty()) << "no longer registered";
    // Also clears the renderer's last pointer to these stack objects before they go out of scope.
    renderer->removeMeshRenderer(second);
    EXPECT_EQ(algorithm->calls, std::vector<std::string>{"removeMeshRenderer second"});
}

// A drawable registered with one algorithm is handed to the next at once, not only when it
// next changes.
TEST_F(GpuRendererFrames, ARegisteredMeshRendererMovesToTheNextAlgorithm)
{
    install();
    Entity entity;
    Mesh mesh;
    Material material;
    auto* meshRenderer = entity.createComponent<MeshRenderer>();
    meshRenderer->mesh = &mesh;
    meshRenderer->material = &material;
    renderer->addMeshRenderer(meshRenderer);
    ClearingAlgorithm* first = algorithm;
    first->names = {{meshRenderer, "it"}};

    // The old algorithm is kept in a variable because its recorded calls are read below; dropping
    // the return value would destroy it.
    std::unique_ptr<RenderAlgorithm> old = aspect->setRenderAlgorithm(std::make_unique<ClearingAlgorithm>());
    auto* next = static_cast<ClearingAlgorithm*>(aspect->renderAlgorithm());
    next->names = first->names;
    EXPECT_EQ(count(first->calls, "removeMeshRenderer it"), 1);
    // The list of registered components belongs to the renderer, so it survives the exchange of
    // algorithms and is what the new one is filled from.
    EXPECT_EQ(renderer->registeredMeshRenderers(), std::vector<MeshRenderer*>{meshRenderer});
    // The name map is set only after installation, so the call shows as "?" there.
    EXPECT_EQ(count(next->calls, "addMeshRenderer ?"), 1);
    // The component, mesh and material are locals, so they are unregistered before they are
    // destroyed.
    renderer->removeMeshRenderer(meshRenderer);
}

TEST_F(GpuRendererFrames, SamplesSettleOnTheDeviceAndRefusedCountsAreUndone)
{
    // Each bit's value is the sample count it stands for, so 0x5 is 1 + 4. The expectations below
    // hold only for exactly this set.
    const uint32_t supported = adapter()->properties().limits.framebufferColorSampleCounts;
    if (supported != 0x5)
        GTEST_SKIP() << "the device offers sample counts " << supported << ", not lavapipe's 1 and 4";
    auto made = std::make_unique<ClearingAlgorithm>();
    // 8 samples are asked for before installation and are lowered to 4, the highest count on
    // offer.
    made->samples = SamplesCount::Samples8;
    made->renderTargets = {ClearingAlgorithm::offscreenEntry(std::make_shared<FixedExtent>(4, 4))};
    ClearingAlgorithm* installed = made.get();
    aspect->setRenderAlgorithm(std::move(made));
    EXPECT_EQ(installed->samples.get(), SamplesCount::Samples4);

    // A refused change on an installed algorithm goes back to the value before it: 2 becomes 4
    // again and not the lower supported count of 1. The supported count 1 is then kept.
    installed->samples = SamplesCount::Samples2;
    frame();
    EXPECT_EQ(installed->samples.get(), SamplesCount::Samples4);

    installed->samples = SamplesCount::Samples1;
    frame();
    EXPECT_EQ(installed->samples.get(), SamplesCount::Samples1);
}

// The host-accessible buffer's Mapper fills the frame's own half; a pending upload whose data
// was emptied is dropped.
TEST_F(GpuRendererFrames, UploadsReachTheFrameTheyBelongTo)
{
    install({ClearingAlgorithm::offscreenEntry(std::make_shared<FixedExtent>(4, 4))});
    Buffer mapped;
    mapped.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
    mapped.usage = 0x2 | 0x80;
    mapped.size = 16;
    uint32_t written = 100;
    // The counter is captured by reference and grows with every call, so the value found in memory
    // tells which call wrote it.
    mapped.mapper = Buffer::Mapper{[&written](void* address) {
        std::memcpy(address, &written, sizeof(written));
        ++written;
    }};
    renderer->addBuffer(&mapped);
    BufferStorage::BufferResource* record = renderer->bufferStorage()->resource(&mapped);
    ASSERT_NE(record, nullptr);

    Buffer emptied(OxUtils::ByteArray(8, 7));
    emptied.usage = 0x2 | 0x80;
    emptied.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    renderer->addBuffer(&emptied);
    // The upload was queued when the buffer still had 8 bytes. Emptying the data and updating
    // leaves that one entry in place, for the next frame to drop.
    emptied.data = OxUtils::ByteArray();
    renderer->updateBuffer(&emptied);
    ASSERT_EQ(renderer->bufferStorage()->pendingUploads.size(), 1u);

    frames(2);
    // The entry must go even though it has nothing to copy, or it would be looked at again in
    // every later frame.
    EXPECT_TRUE(renderer->bufferStorage()->pendingUploads.empty());
    renderer->device()->waitUntilIdle();
    const auto* bytes = static_cast<const uint8_t*>(record->buffer.map());
    uint32_t frame0 = 0;
    uint32_t frame1 = 0;
    std::memcpy(&frame0, bytes, 4);
    // Frame 1's part starts at the stride kept in the record, which need not equal the 16 bytes
    // asked for.
    std::memcpy(&frame1, bytes + record->frameStride, 4);
    record->buffer.unmap();
    // The mapper ran once for each frame: 100 went to frame 0 and 101 to frame 1. An extra call,
    // for instance when the buffer was added, would have shifted these values.
    EXPECT_EQ(frame0, 100u);
    EXPECT_EQ(frame1, 101u);
}

TEST_F(GpuRendererFrames, TheNullShaderIsMadeUnderTheRootAndRegistered)
{
    // The root is set before the algorithm is installed, because the shader is made during
    // installation and takes the root as its parent.
    Entity* root = setRoot();
    install();
    SpirVSourceShaderProgram* shader = algorithm->nullShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->parent(), root);
    EXPECT_EQ(shader->objectName, "Forward Algorithm Null Shader");
    EXPECT_FALSE(shader->vertexShaderCode().empty());
    EXPECT_FALSE(shader->fragmentShaderCode().empty());
    EXPECT_NE(renderer->shaderProgramStorage()->resource(shader), nullptr);
}

// An algorithm whose null shader file is missing from the embedded store.
class MissingNullShader : public ClearingAlgorithm
{
public:
    // The path is replaced in the constructor, before installation tries to load the shader files.
    MissingNullShader() { m_nullFragmentShaderPath = "shaders/missing.frag.spv"; }
};

TEST_F(GpuRendererFrames, AMissingNullShaderIsASystemError)
{
    Entity* root = setRoot();
    auto made = std::make_unique<MissingNullShader>();
    // Ownership moves into the aspect, and this pointer is read after the exception, so the test
    // also relies on the failed installation not destroying the algorithm.
    MissingNullShader* missing = made.get();
    try {
        aspect->setRenderAlgorithm(std::move(made));
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
        EXPECT_NE(std::string(error.what()).find("shaders/missing.frag.spv"), std::string::npos);
    }
    SpirVSourceShaderProgram* shader = missing->nullShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->parent(), root);
    // Only the fragment file is missing, yet the vertex code is empty too: no code is set unless
    // both files load. The object itself stays under the root but is not registered with the
    // renderer.
    EXPECT_TRUE(shader->vertexShaderCode().empty());
    EXPECT_EQ(renderer->shaderProgramStorage()->resource(shader), nullptr);
}

} // namespace
