#include "RendererFixture.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Light.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/ModelMatrixUBO.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/StandardUniformData.h>
#include <Lumora/gui/render/algorithm/building_blocks/EntityBindGroup.h>
#include <Lumora/gui/render/algorithm/building_blocks/LightBindGroup.h>
#include <Lumora/gui/render/algorithm/building_blocks/MaterialBindGroupHandler.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace Lumora;
using Lumora::Render::BuildingBlocks::BindGroups::findResourceSetsForBindingsTarget;
using Lumora::Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler;

namespace {

constexpr uint32_t materialSet = 3;

// The storages shaders' program, a texture and a host-accessible 256-byte uniform buffer, all
// stored, and a material placing them at set 3, bindings 0 and 1 (bindings 2 and 3 it leaves
// empty).
class GpuBindGroups : public RendererFixture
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

        texture.width.set(1);
        texture.height.set(1);
        texture.format.set(OxGpu::Format::R8G8B8A8_UNORM);
        texture.dataSize.set(texel.size());
        texture.data.set(texel.data());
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

    DefaultMaterialStorage::MaterialResources& materialRecord()
    {
        return *renderer->materialStorage()->resource(&material);
    }
    const std::vector<OxGpu::Handle<OxGpu::BindGroupLayout_t>>& layouts()
    {
        return renderer->shaderProgramStorage()->resource(&program)->bindGroupLayoutHandles;
    }

    // What the render algorithm does when it first draws with the material: one handler per
    // material set, with their collections for the program's layouts.
    MaterialBindGroupHandler& makeMaterialHandler()
    {
        const auto matches = findResourceSetsForBindingsTarget(
            program.resourceFormat(),
            {Render::StandardResourceType::Material, Render::StandardResourceType::None});
        EXPECT_EQ(matches.size(), 1u);
        auto handler = std::make_unique<MaterialBindGroupHandler>(matches.at(0), &material);
        MaterialBindGroupHandler& result = *handler;
        materialRecord().addHandler(std::move(handler));
        Render::BuildingBlocks::BindGroups::createCollections(materialRecord().handlers, renderer.get(),
                                                              layouts(), &material);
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

    // Records a handler's upload followed by a transfer barrier, as the frame does.
    void upload(Render::BuildingBlocks::BindGroups::BindGroupHandler& handler, uint32_t frameIndex)
    {
        submit([&](OxGpu::CommandRecorder& recorder) {
            handler.upload(&recorder, renderer.get(), frameIndex);
            OxGpu::MemoryBarrierOptions barrier;
            barrier.srcStages = 0x1000; // transfer
            barrier.dstStages = 0x1000;
            barrier.memoryBarriers = {{0x1000, 0x800}}; // transfer write before transfer read
            recorder.memoryBarrier(barrier);
        });
    }

    SpirVSourceShaderProgram program;
    std::vector<uint8_t> texel{255, 128, 64, 255};
    Texture2D texture;
    Buffer uniforms;
    Material material;
};

TEST_F(GpuBindGroups, MaterialCollectionUsesTheProgramsLayoutAndBothFramesHalves)
{
    EXPECT_EQ(materialRecord().shaderProgramResources, renderer->shaderProgramStorage()->resource(&program));
    MaterialBindGroupHandler& handler = makeMaterialHandler();
    EXPECT_EQ(handler.options.set, materialSet);
    ASSERT_EQ(handler.collections.size(), 1u);
    const Render::BindGroupCollection& collection = handler.collections.begin()->second;
    EXPECT_EQ(handler.collections.begin()->first, layouts()[materialSet]);
    EXPECT_EQ(collection.set, materialSet);
    ASSERT_EQ(collection.bindGroups.size(), 2u);
    EXPECT_TRUE(collection.bindGroups[0].isValid());
    EXPECT_TRUE(collection.bindGroups[1].isValid());

    // The texture and the buffer are tracked; the empty bindings got stand-ins, not states.
    ASSERT_EQ(handler.bindingStates.size(), 2u);
    EXPECT_EQ(handler.bindingStates.at(0).texture, renderer->textureResource(&texture));
    const auto& buffer = handler.bindingStates.at(1);
    EXPECT_EQ(buffer.buffer, renderer->bufferStorage()->resource(&uniforms)->buffer.handle());
    EXPECT_EQ(buffer.offset, 0u);
    EXPECT_EQ(buffer.frameStride, 256u);
}

TEST_F(GpuBindGroups, MaterialUpdateEmptiesItsHandlersAndRepointsTheProgram)
{
    makeMaterialHandler();
    makeMaterialHandler();
    ASSERT_EQ(materialRecord().handlers.size(), 2u);

    SpirVSourceShaderProgram other;
    other.fragmentSource.set(spirv("storages.frag.spv"));
    renderer->shaderProgramStorage()->add(&other);
    material.shaderProgram.set(&other);
    renderer->materialStorage()->update(&material);

    EXPECT_TRUE(materialRecord().handlers.empty());
    EXPECT_TRUE(materialRecord().ownedHandlers.empty());
    EXPECT_EQ(deferred().bindGroups.size(), 4u);
    EXPECT_EQ(materialRecord().shaderProgramResources, renderer->shaderProgramStorage()->resource(&other));

    renderer->materialStorage()->remove(&material);
    EXPECT_EQ(renderer->materialStorage()->resource(&material), nullptr);
    log.clear();
    renderer->materialStorage()->remove(&material);
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for Material 0x"), std::string::npos)
        << log.text();
}

TEST_F(GpuBindGroups, ChangedTextureIsRewrittenInEachFramesGroupOnce)
{
    MaterialBindGroupHandler& handler = makeMaterialHandler();
    const auto& state = handler.bindingStates.at(0);
    EXPECT_FALSE(state.dirty);

    // The pixels grow: the texture is re-created inside its record, which the state points to.
    texel.assign(16, 200);
    texture.width.set(2);
    texture.height.set(2);
    texture.dataSize.set(texel.size());
    texture.data.set(texel.data());
    renderer->textureStorage()->update(&texture);
    EXPECT_TRUE(state.dirty);

    handler.update(0);
    EXPECT_FALSE(state.dirty);
    EXPECT_EQ(state.framesToUpdate, 1);
    handler.update(1);
    EXPECT_EQ(state.framesToUpdate, 0);
    handler.update(0);
    EXPECT_EQ(state.framesToUpdate, 0);
}

// Texture connections end with the handler; a texture change after the material dropped its
// handlers must not reach them (the sanitizer run sees any write into a destroyed handler).
TEST_F(GpuBindGroups, TextureConnectionsEndWithTheHandler)
{
    makeMaterialHandler();
    renderer->materialStorage()->update(&material);
    ASSERT_TRUE(materialRecord().handlers.empty());
    texture.magnificationFilter.set(1);
    MaterialBindGroupHandler& again = makeMaterialHandler();
    EXPECT_FALSE(again.bindingStates.at(0).dirty);
}

TEST_F(GpuBindGroups, MaterialUploadWritesTheFramesOwnHalf)
{
    MaterialBindGroupHandler& handler = makeMaterialHandler();
    const std::vector<uint8_t> block(16, 0x5C);
    material.setUBODataCallback([&](uint32_t set, uint32_t binding) {
        return set == materialSet && binding == 1 ? block : std::vector<uint8_t>{};
    });
    OxGpu::Buffer& gpuBuffer = renderer->bufferStorage()->resource(&uniforms)->buffer;

    upload(handler, 1);
    EXPECT_EQ(readBytes(gpuBuffer, 256, 16), block);
    EXPECT_EQ(readBytes(gpuBuffer, 0, 16), std::vector<uint8_t>(16, 0xAB));
    upload(handler, 0);
    EXPECT_EQ(readBytes(gpuBuffer, 0, 16), block);
}

TEST_F(GpuBindGroups, EntityGroupBindsItsSlotAndWritesTheWorldMatrixThere)
{
    ModelMatrixUBO page;
    page.data.assign(ModelMatrixUBO::byteSize, 0);
    const std::vector<uint8_t> zeros(ModelMatrixUBO::byteSize, 0);
    page.buffer = Render::createUniformBuffer(*renderer->device(), *renderer->graphicsQueue(), zeros.data(),
                                              zeros.size());
    Entity entity;
    auto* transform = entity.createComponent<Transform>();
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6));
    transform->worldMatrix.set(world);

    Forward::BuildingBlocks::BindGroups::EntityBindGroup handler;
    handler.pageLookup = [&page](uint32_t) -> ModelMatrixUBO& { return page; };
    handler.slot = 3;
    handler.entity = &entity;
    handler.upload(nullptr, renderer.get(), 0);
    EXPECT_EQ(std::count(page.data.begin(), page.data.end(), 0), ptrdiff_t(page.data.size()))
        << "no offset yet";

    handler.createCollection(layouts()[0], renderer.get(), &material);
    EXPECT_TRUE(handler.offsetValid);
    EXPECT_EQ(handler.dynamicOffset, 192u);
    ASSERT_EQ(handler.collections.at(layouts()[0]).bindGroups.size(), 2u);

    handler.upload(nullptr, renderer.get(), 1);
    glm::mat4 written;
    std::memcpy(&written, page.data.data() + 192, sizeof(written));
    EXPECT_EQ(written, world);
    EXPECT_EQ(std::count(page.data.begin(), page.data.begin() + 192, 0), 192);
    EXPECT_EQ(std::count(page.data.begin() + 256, page.data.end(), 0), ptrdiff_t(page.data.size() - 256));
}

TEST_F(GpuBindGroups, LightGroupUploadsTheWholeBlockAndReleasesItsBuffer)
{
    Forward::BuildingBlocks::BindGroups::LightBindGroup handler;
    handler.updateResources(renderer.get());
    ASSERT_TRUE(handler.buffer.isValid());
    handler.createCollection(layouts()[2], renderer.get(), &material);
    const auto& collection = handler.collections.at(layouts()[2]);
    EXPECT_EQ(collection.set, 2u);
    EXPECT_EQ(collection.bindGroups.size(), 2u);

    Entity entity;
    std::vector<Light*> lights;
    for (int i = 0; i < 9; ++i) {
        lights.push_back(entity.createComponent<Light>());
        renderer->lightStorage()->add(lights.back());
    }
    // The handler's own buffer cannot be copied from; one that can takes its place.
    OxGpu::BufferOptions readable;
    readable.size = 656;
    readable.usage = 0x10 | 0x2 | 0x1;
    readable.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    handler.buffer = renderer->device()->createBuffer(readable);
    upload(handler, 1);
    const std::vector<uint8_t> bytes = readGpuBuffer(handler.buffer.handle(), 656);
    EXPECT_EQ(bytes, Render::lightsUniformData(*renderer->lightStorage()));
    uint32_t count;
    std::memcpy(&count, bytes.data() + 640, 4);
    EXPECT_EQ(count, 8u);

    const auto buffer = handler.buffer.handle();
    handler.release(renderer->resourceDeleter());
    EXPECT_FALSE(handler.buffer.isValid());
    ASSERT_EQ(deferred().buffers.size(), 1u);
    EXPECT_EQ(deferred().buffers[0].handle(), buffer);
}

TEST_F(GpuBindGroups, ProgramWithoutTheSetGivesAnEmptyCollection)
{
    Forward::BuildingBlocks::BindGroups::LightBindGroup handler;
    handler.updateResources(renderer.get());
    SpirVSourceShaderProgram vertexOnly;
    vertexOnly.vertexSource.set(spirv("storages.vert.spv"));
    renderer->shaderProgramStorage()->add(&vertexOnly);
    Material plain;
    plain.shaderProgram.set(&vertexOnly);
    renderer->materialStorage()->add(&plain);
    handler.createCollection(layouts()[2], renderer.get(), &plain);
    ASSERT_EQ(handler.collections.size(), 1u);
    EXPECT_TRUE(handler.collections.begin()->second.bindGroups.empty());

    // Neither a material the storage never saw.
    Material unknown;
    unknown.shaderProgram.set(&program);
    handler.collections.clear();
    handler.createCollection(layouts()[2], renderer.get(), &unknown);
    EXPECT_TRUE(handler.collections.begin()->second.bindGroups.empty());
}

} // namespace
