#include "RendererFixture.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/algorithm/building_blocks/LightBindGroup.h>
#include <Lumora/gui/render/algorithm/building_blocks/MaterialBindGroupHandler.h>

#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/RenderPassCommandRecorder.h>

#include <tests/OxGpu/DrawingTestSupport.h>

#include <gtest/gtest.h>

using namespace Lumora;
using Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler;

namespace {

constexpr uint32_t size = 4;
constexpr uint32_t materialSet = 3;

// Draws the storages fragment shader over a small target through the bind groups that the
// storages and handlers build: the texture times the material's tint, plus the texture and
// block the material leaves empty. What reaches the pixels is what the shader was bound.
class GpuMaterialDraw : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure())
            return;
        program.vertexSource.set(spirv("fullscreen.vert.spv"));
        program.fragmentSource.set(spirv("storages.frag.spv"));
        renderer->shaderProgramStorage()->add(&program);
        setTexel({255, 128, 64, 255}, 1);
        renderer->textureStorage()->add(&texture);
        // Both halves start as garbage for a float: only the uploaded half draws the tint.
        tint.data.set(OxUtils::ByteArray(256, 0xFF));
        tint.memoryUsage.set(OxGpu::MemoryUsage::CpuToGpu);
        tint.usage.set(0x10 | 0x2);
        renderer->bufferStorage()->add(&tint);
        material.shaderProgram.set(&program);
        material.setTexture(materialSet, 0, &texture);
        material.setUBO(materialSet, 1, &tint, 0);
        const float tintValue[4] = {1.0f, 1.0f, 0.5f, 1.0f};
        material.setUBODataCallback([tintValue](uint32_t, uint32_t) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(tintValue);
            return std::vector<uint8_t>(bytes, bytes + sizeof(tintValue));
        });
        renderer->materialStorage()->add(&material);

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

        const auto matches = Render::BuildingBlocks::BindGroups::findResourceSetsForBindingsTarget(
            program.resourceFormat(),
            {Render::StandardResourceType::Material, Render::StandardResourceType::None});
        ASSERT_EQ(matches.size(), 1u);
        auto handler = std::make_unique<MaterialBindGroupHandler>(matches[0], &material);
        materialHandler = handler.get();
        renderer->materialStorage()->resource(&material)->addHandler(std::move(handler));
        lights.updateResources(renderer.get());
        const std::vector<Render::BuildingBlocks::BindGroups::BindGroupHandler*> handlers{&lights,
                                                                                          materialHandler};
        Render::BuildingBlocks::BindGroups::createCollections(handlers, renderer.get(),
                                                              record->bindGroupLayoutHandles, &material);
    }

    // The test's own GPU objects go before the renderer's device.
    void TearDown() override
    {
        pipeline = {};
        layout = {};
        lights.releaseCollections(renderer->resourceDeleter());
        lights.release(renderer->resourceDeleter());
        RendererFixture::TearDown();
    }

    void setTexel(const std::vector<uint8_t>& rgba, uint32_t width)
    {
        texels.clear();
        for (uint32_t i = 0; i < width * width; ++i)
            texels.insert(texels.end(), rgba.begin(), rgba.end());
        texture.width.set(width);
        texture.height.set(width);
        texture.format.set(OxGpu::Format::R8G8B8A8_UNORM);
        texture.dataSize.set(texels.size());
        texture.data.set(texels.data());
    }

    // One frame of the given index: the handlers' update and uploads, then the draw.
    std::array<uint8_t, 4> drawFrame(uint32_t frameIndex)
    {
        materialHandler->update(frameIndex);
        const auto& layouts = renderer->shaderProgramStorage()->resource(&program)->bindGroupLayoutHandles;
        OxGpuTest::ColorTarget target = OxGpuTest::makeColorTarget(*renderer->device(), size, size);
        submit([&](OxGpu::CommandRecorder& recorder) {
            lights.upload(&recorder, renderer.get(), frameIndex);
            materialHandler->upload(&recorder, renderer.get(), frameIndex);
            OxGpu::MemoryBarrierOptions uploaded;
            uploaded.srcStages = 0x1000; // transfer
            uploaded.dstStages = 0x80;   // fragment shader
            uploaded.memoryBarriers = {
                {0x1000, 0x8 | 0x20}}; // transfer write before uniform and shader reads
            recorder.memoryBarrier(uploaded);

            OxGpu::ColorAttachment attachment;
            attachment.view = target.view.handle();
            attachment.finalLayout = OxGpu::TextureLayout::TransferSrcOptimal;
            OxGpu::RenderPassCommandRecorderOptions passOptions;
            passOptions.colorAttachments = {attachment};
            OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(passOptions);
            pass.setPipeline(pipeline.handle());
            lights.bind(layouts[2], &pass, frameIndex);
            materialHandler->bind(layouts[materialSet], &pass, frameIndex);
            pass.draw({3, 1, 0, 0});
            pass.end();
        });
        const OxGpuTest::Image image = OxGpuTest::readBack(*renderer->device(), target.texture, size, size);
        const auto pixel = image.pixel(size / 2, size / 2);
        if (HasFailure())
            image.save(::testing::UnitTest::GetInstance()->current_test_info()->name());
        return pixel;
    }

    SpirVSourceShaderProgram program;
    std::vector<uint8_t> texels;
    Texture2D texture;
    Buffer tint;
    Material material;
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
    setTexel({0, 255, 255, 255}, 2);
    renderer->textureStorage()->update(&texture);
    for (uint32_t frame : {1u, 0u}) {
        const auto pixel = drawFrame(frame);
        EXPECT_TRUE(OxGpuTest::near(pixel, {0, 255, 128, 255})) << "frame " << frame << ": " << text(pixel);
    }
}

} // namespace
