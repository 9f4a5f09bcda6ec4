#pragma once

#include "RendererFixture.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/algorithm/building_blocks/MaterialBindGroupHandler.h>

#include <memory>
#include <vector>

constexpr uint32_t materialSet = 3;

// The storages shaders' program, a texture and a host-accessible 256-byte uniform buffer, all
// stored, and a material placing them at set 3, bindings 0 and 1 (bindings 2 and 3 it leaves
// empty).
class MaterialFixture : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure())
            return;
        program.vertexSource.set(spirv("storages.vert.spv"));
        program.fragmentSource.set(spirv("storages.frag.spv"));
        renderer->shaderProgramStorage()->add(&program);

        setTexels({255, 128, 64, 255}, 1);
        renderer->textureStorage()->add(&texture);

        uniforms.data.set(OxUtils::ByteArray(256, 0xAB));
        uniforms.memoryUsage.set(OxGpu::MemoryUsage::CpuToGpu);
        uniforms.usage.set(0x10 | 0x2);
        renderer->bufferStorage()->add(&uniforms);

        material.shaderProgram.set(&program);
        material.setTexture(materialSet, 0, &texture);
        material.setUBO(materialSet, 1, &uniforms, 0);
        renderer->materialStorage()->add(&material);
    }

    Lumora::DefaultMaterialStorage::MaterialResources& materialRecord()
    {
        return *renderer->materialStorage()->resource(&material);
    }
    const std::vector<OxGpu::Handle<OxGpu::BindGroupLayout_t>>& layouts()
    {
        return renderer->shaderProgramStorage()->resource(&program)->bindGroupLayoutHandles;
    }

    // What the render algorithm does when it first draws with the material: one handler per
    // material set, with their collections for the program's layouts.
    Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler& makeMaterialHandler()
    {
        const auto matches = Lumora::Render::BuildingBlocks::BindGroups::findResourceSetsForBindingsTarget(
            program.resourceFormat(),
            {Lumora::Render::StandardResourceType::Material, Lumora::Render::StandardResourceType::None});
        EXPECT_EQ(matches.size(), 1u);
        auto handler = std::make_unique<Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler>(
            matches.at(0), &material);
        Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler& result = *handler;
        materialRecord().addHandler(std::move(handler));
        Lumora::Render::BuildingBlocks::BindGroups::createCollections(materialRecord().handlers,
                                                                      renderer.get(), layouts(), &material);
        return result;
    }

    // Copies a GPU buffer's bytes into a host-visible one and returns them.
    std::vector<uint8_t> readGpuBuffer(OxGpu::Handle<OxGpu::Buffer_t> source, uint64_t size)
    {
        OxGpu::BufferOptions options;
        options.size = size;
        options.usage = 0x2;
        options.memoryUsage = OxGpu::MemoryUsage::GpuToCpu;
        OxGpu::Buffer readback = renderer->device()->createBuffer(options);
        submit([&](OxGpu::CommandRecorder& recorder) {
            recorder.copyBuffer({source, 0, readback.handle(), 0, size});
        });
        return readBytes(readback, 0, size);
    }

    // Fills the texture with width x width texels of one colour.
    void setTexels(const std::vector<uint8_t>& rgba, uint32_t width)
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

    // Records a handler's upload and, as the frame does, a barrier before the copies are read
    // by transfers or by fragment shaders.
    void recordUpload(OxGpu::CommandRecorder& recorder,
                      Lumora::Render::BuildingBlocks::BindGroups::BindGroupHandler& handler,
                      uint32_t frameIndex)
    {
        handler.upload(&recorder, renderer.get(), frameIndex);
        OxGpu::MemoryBarrierOptions barrier;
        barrier.srcStages = 0x1000;        // transfer
        barrier.dstStages = 0x1000 | 0x80; // transfer, fragment shader
        barrier.memoryBarriers = {
            {0x1000, 0x800 | 0x8 | 0x20}}; // transfer write; transfer, uniform, shader read
        recorder.memoryBarrier(barrier);
    }
    void upload(Lumora::Render::BuildingBlocks::BindGroups::BindGroupHandler& handler, uint32_t frameIndex)
    {
        submit([&](OxGpu::CommandRecorder& recorder) { recordUpload(recorder, handler, frameIndex); });
    }

    Lumora::SpirVSourceShaderProgram program;
    std::vector<uint8_t> texels;
    Lumora::Texture2D texture;
    Lumora::Buffer uniforms;
    Lumora::Material material;
};
