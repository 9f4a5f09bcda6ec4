/*
 * Draws one triangle over a 4 x 4 target and reads back its centre pixel, to check that the bind
 * groups made by the renderer's storages and handlers give a shader the right data. The base
 * fixture swaps the material's shaders and builds a pipeline from the program's updated record; a
 * draw then records the uploads, opens the pass, binds through the handlers and draws. One derived
 * fixture covers the material and light groups for both frame indices, the other an entity's
 * matrix in a shared page.
 */
#include "MaterialFixture.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/ModelMatrixUBO.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/algorithm/building_blocks/EntityBindGroup.h>
#include <Lumora/gui/render/algorithm/building_blocks/LightBindGroup.h>

#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/RenderPassCommandRecorder.h>

#include <tests/OxGpu/DrawingTestSupport.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Lumora;
using Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler;

namespace {

constexpr uint32_t size = 4;

// Draws a fragment shader over a small target through the bind groups that the storages and
// handlers build: what reaches the pixels is what the shader was bound.
class DrawFixture : public MaterialFixture
{
protected:
    // The material's program becomes a full-target triangle with the given fragment stage; the
    // program's and the material's records follow the change.
    void useFragmentShader(const std::string& name)
    {
        program.vertexSource.set(spirv("fullscreen.vert.spv"));
        program.fragmentSource.set(spirv(name));
        renderer->shaderProgramStorage()->update(&program);
        renderer->materialStorage()->update(&material);

        // Read after the updates, so the modules and layouts are those of the new shaders.
        // Building the pipeline layout from the record's own bind group layouts keeps it
        // compatible with the groups that the handlers make from the same layouts.
        const auto* record = renderer->shaderProgramStorage()->resource(&program);
        OxGpu::PipelineLayoutOptions layoutOptions;
        layoutOptions.bindGroupLayouts = record->bindGroupLayoutHandles;
        layout = renderer->device()->createPipelineLayout(layoutOptions);
        OxGpu::GraphicsPipelineOptions options;
        for (const auto& stage : record->shaderModules)
            options.shaderStages.push_back(
                {stage.module.handle(), OxGpu::ShaderStageFlagBits(stage.stage), "main", {}});
        options.layout = layout.handle();
        options.renderTargets = {OxGpuTest::colorTargetOptions()};
        // No culling, so the winding of the triangle can't make it vanish.
        options.primitive.cullMode = 0;
        pipeline = renderer->device()->createGraphicsPipeline(options);
        EXPECT_TRUE(pipeline.isValid());
    }

    // The test's own GPU objects go before the renderer's device.
    void TearDown() override
    {
        pipeline = {};
        layout = {};
        MaterialFixture::TearDown();
    }

    // Records the uploads, then a pass that binds through `bind` and draws; the centre pixel.
    std::array<uint8_t, 4> draw(const std::function<void(OxGpu::CommandRecorder&)>& uploads,
                                const std::function<void(OxGpu::RenderPassCommandRecorder&)>& bind)
    {
        // A new target for each draw, so a pixel left by an earlier frame can't pass for this
        // one's.
        OxGpuTest::ColorTarget target = OxGpuTest::makeColorTarget(*renderer->device(), size, size);
        submit([&](OxGpu::CommandRecorder& recorder) {
            // Copies can't be recorded inside a render pass, so the uploads come before it begins.
            uploads(recorder);
            OxGpu::ColorAttachment attachment;
            attachment.view = target.view.handle();
            // Leaves the target ready for the copy that readBack makes from it.
            attachment.finalLayout = OxGpu::TextureLayout::TransferSrcOptimal;
            OxGpu::RenderPassCommandRecorderOptions passOptions;
            passOptions.colorAttachments = {attachment};
            OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(passOptions);
            pass.setPipeline(pipeline.handle());
            bind(pass);
            // Three vertices, one instance. The pipeline options describe no vertex buffers, so
            // the vertex stage has to produce the triangle by itself.
            pass.draw({3, 1, 0, 0});
            pass.end();
        });
        const OxGpuTest::Image image = OxGpuTest::readBack(*renderer->device(), target.texture, size, size);
        const auto pixel = image.pixel(size / 2, size / 2);
        if (HasFailure())
            image.save(::testing::UnitTest::GetInstance()->current_test_info()->name());
        return pixel;
    }

    OxGpu::PipelineLayout layout;
    OxGpu::GraphicsPipeline pipeline;
};

// The storages fragment shader: the texture times the material's tint, plus the texture and the
// block the material leaves empty, and the lights.
class GpuMaterialDraw : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Comes before the handler and the light collection are made, since both are built for the
        // layouts of the program it installs.
        useFragmentShader("storages.frag.spv");
        const float tint[4] = {1.0f, 1.0f, 0.5f, 1.0f};
        // Captures the array by value, because the callback is still called after SetUp has
        // returned. The four floats become 16 raw bytes.
        material.setUBODataCallback([tint](uint32_t, uint32_t) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(tint);
            return std::vector<uint8_t>(bytes, bytes + sizeof(tint));
        });
        materialHandler = &makeMaterialHandler();
        lights.updateResources(renderer.get());
        lights.createCollection(layouts()[2], renderer.get(), &material);
    }

    void TearDown() override
    {
        // The groups and light resources are handed to the renderer's deleter, so this has to
        // happen before the base class takes the renderer down.
        lights.releaseCollections(renderer->resourceDeleter());
        lights.release(renderer->resourceDeleter());
        DrawFixture::TearDown();
    }

    // One frame of the given index: the handlers' update and uploads, then the draw.
    std::array<uint8_t, 4> drawFrame(uint32_t frameIndex)
    {
        materialHandler->update(frameIndex);
        return draw(
            [&](OxGpu::CommandRecorder& recorder) {
                // Uploads and binds use the same frame index; with different ones the pass would
                // read the half that was not written.
                recordUpload(recorder, lights, frameIndex);
                recordUpload(recorder, *materialHandler, frameIndex);
            },
            [&](OxGpu::RenderPassCommandRecorder& pass) {
                lights.bind(layouts()[2], &pass, frameIndex);
                materialHandler->bind(layouts()[materialSet], &pass, frameIndex);
            });
    }

    Forward::BuildingBlocks::BindGroups::LightBindGroup lights;
    // Not owned: points to the handler that makeMaterialHandler returned by reference.
    MaterialBindGroupHandler* materialHandler = nullptr;
};

// A page of world matrices whose slot 3 holds the entity's; the shader shows its translation.
class GpuEntityDraw : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        useFragmentShader("entity_color.frag.spv");
        // All slots start as zeros, so an offset to any slot but the entity's would show a
        // translation of zero.
        page.data.assign(ModelMatrixUBO::byteSize, 0);
        page.buffer = Render::createUniformBuffer(*renderer->device(), *renderer->graphicsQueue(),
                                                  page.data.data(), page.data.size());
        // Every page index leads to this one page.
        handler.pageLookup = [this](uint32_t) -> ModelMatrixUBO& { return page; };
        handler.slot = 3;
    }

    void TearDown() override
    {
        // The groups refer to the page's buffer, so they are released before it.
        handler.releaseCollections(renderer->resourceDeleter());
        page.buffer = {};
        DrawFixture::TearDown();
    }

    ModelMatrixUBO page;
    Forward::BuildingBlocks::BindGroups::EntityBindGroup handler;
};

std::string text(const std::array<uint8_t, 4>& pixel)
{
    return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]) + " " +
           std::to_string(pixel[3]);
}

// The buffer's halves start as 0xAB bytes, nearly zero as floats: only the uploaded half tints.
TEST_F(GpuMaterialDraw, EachFrameReadsItsOwnHalfAndEmptyBindingsReadStandIns)
{
    // Frame 1 goes first: at that point only its half has been uploaded, and a group bound to the
    // other half would read the 0xAB bytes.
    for (uint32_t frame : {1u, 0u}) {
        const auto pixel = drawFrame(frame);
        EXPECT_TRUE(OxGpuTest::near(pixel, {255, 128, 32, 255})) << "frame " << frame << ": " << text(pixel);
    }
}

TEST_F(GpuMaterialDraw, TextureRecreatedInPlaceReachesBothFramesGroups)
{
    // Puts the first texture to use, so the later frames would still show its colour if a group
    // kept pointing at it.
    drawFrame(0);
    setTexels({0, 255, 255, 255}, 2);
    renderer->textureStorage()->update(&texture);
    for (uint32_t frame : {1u, 0u}) {
        const auto pixel = drawFrame(frame);
        // The tint halves blue only: 255 * 0.5 is about 128, while green stays at 255.
        EXPECT_TRUE(OxGpuTest::near(pixel, {0, 255, 128, 255})) << "frame " << frame << ": " << text(pixel);
    }
}

TEST_F(GpuEntityDraw, BoundAtTheSlotsDynamicOffset)
{
    Entity entity;
    entity.createComponent<Transform>()->worldMatrix.set(
        glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 0.75f)));
    handler.entity = &entity;
    handler.createCollection(layouts()[0], renderer.get(), &material);
    const auto pixel = draw(
        [&](OxGpu::CommandRecorder& recorder) {
            // Has to put the entity's matrix into page.data first, as the next call copies that
            // data over the whole page buffer. The index 1 is the one bound below.
            handler.upload(&recorder, renderer.get(), 1);
            Render::recordBufferUpload(recorder, *renderer->stagingContext(), page.buffer.handle(),
                                       page.data.data(), page.data.size());
            // Makes the draw wait for the page's copy; without it the shader could read the buffer
            // before the matrix has arrived.
            OxGpu::MemoryBarrierOptions barrier;
            barrier.srcStages = 0x1000;
            barrier.dstStages = 0x80;
            barrier.memoryBarriers = {{0x1000, 0x8}};
            recorder.memoryBarrier(barrier);
        },
        [&](OxGpu::RenderPassCommandRecorder& pass) { handler.bind(layouts()[0], &pass, 1); });
    // The translation times 255: 0.25 gives 64, 0.5 gives 128 and 0.75 gives 191, all rounded.
    EXPECT_TRUE(OxGpuTest::near(pixel, {64, 128, 191, 255})) << text(pixel);
}

} // namespace
