#include "MaterialFixture.h"

#include <Lumora/gui/render/algorithm/building_blocks/LightBindGroup.h>

#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/RenderPassCommandRecorder.h>

#include <tests/OxGpu/DrawingTestSupport.h>

#include <gtest/gtest.h>

#include <string>

using namespace Lumora;
using Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler;

namespace {

constexpr uint32_t size = 4;

// Draws the storages fragment shader over a small target through the bind groups that the
// storages and handlers build: the texture times the material's tint, plus the texture and
// block the material leaves empty. What reaches the pixels is what the shader was bound.
class GpuMaterialDraw : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A vertex stage without sets of its own; the program and material follow the change.
        program.vertexSource.set(spirv("fullscreen.vert.spv"));
        renderer->shaderProgramStorage()->update(&program);
        renderer->materialStorage()->update(&material);
        const float tint[4] = {1.0f, 1.0f, 0.5f, 1.0f};
        material.setUBODataCallback([tint](uint32_t, uint32_t) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(tint);
            return std::vector<uint8_t>(bytes, bytes + sizeof(tint));
        });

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
        options.primitive.cullMode = 0;
        pipeline = renderer->device()->createGraphicsPipeline(options);
        ASSERT_TRUE(pipeline.isValid());

        materialHandler = &makeMaterialHandler();
        lights.updateResources(renderer.get());
        lights.createCollection(layouts()[2], renderer.get(), &material);
    }

    // The test's own GPU objects go before the renderer's device.
    void TearDown() override
    {
        pipeline = {};
        layout = {};
        lights.releaseCollections(renderer->resourceDeleter());
        lights.release(renderer->resourceDeleter());
        MaterialFixture::TearDown();
    }

    // One frame of the given index: the handlers' update and uploads, then the draw.
    std::array<uint8_t, 4> drawFrame(uint32_t frameIndex)
    {
        materialHandler->update(frameIndex);
        OxGpuTest::ColorTarget target = OxGpuTest::makeColorTarget(*renderer->device(), size, size);
        submit([&](OxGpu::CommandRecorder& recorder) {
            recordUpload(recorder, lights, frameIndex);
            recordUpload(recorder, *materialHandler, frameIndex);
            OxGpu::ColorAttachment attachment;
            attachment.view = target.view.handle();
            attachment.finalLayout = OxGpu::TextureLayout::TransferSrcOptimal;
            OxGpu::RenderPassCommandRecorderOptions passOptions;
            passOptions.colorAttachments = {attachment};
            OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(passOptions);
            pass.setPipeline(pipeline.handle());
            lights.bind(layouts()[2], &pass, frameIndex);
            materialHandler->bind(layouts()[materialSet], &pass, frameIndex);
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
    Forward::BuildingBlocks::BindGroups::LightBindGroup lights;
    MaterialBindGroupHandler* materialHandler = nullptr;
};

std::string text(const std::array<uint8_t, 4>& pixel)
{
    return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]) + " " +
           std::to_string(pixel[3]);
}

// The buffer's halves start as 0xAB bytes, nearly zero as floats: only the uploaded half tints.
TEST_F(GpuMaterialDraw, EachFrameReadsItsOwnHalfAndEmptyBindingsReadStandIns)
{
    for (uint32_t frame : {1u, 0u}) {
        const auto pixel = drawFrame(frame);
        EXPECT_TRUE(OxGpuTest::near(pixel, {255, 128, 32, 255})) << "frame " << frame << ": " << text(pixel);
    }
}

TEST_F(GpuMaterialDraw, TextureRecreatedInPlaceReachesBothFramesGroups)
{
    drawFrame(0);
    setTexels({0, 255, 255, 255}, 2);
    renderer->textureStorage()->update(&texture);
    for (uint32_t frame : {1u, 0u}) {
        const auto pixel = drawFrame(frame);
        EXPECT_TRUE(OxGpuTest::near(pixel, {0, 255, 128, 255})) << "frame " << frame << ": " << text(pixel);
    }
}

} // namespace
