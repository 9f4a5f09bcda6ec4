/*
 * Checks the handlers that create bind groups for materials, entities and lights and fill the
 * buffers behind them, using the renderer and helpers of MaterialFixture. A handler keeps one
 * collection per bind group layout, with a group for each of the two frame indices. The tests
 * follow it through its life: creating the collection, uploading for a frame, reacting to a
 * changed texture and being dropped. Resources that are let go are expected in the deferred
 * deletion lists, not destroyed on the spot.
 */
#include "MaterialFixture.h"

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

class GpuBindGroups : public MaterialFixture
{
};

TEST_F(GpuBindGroups, MaterialCollectionUsesTheProgramsLayoutAndBothFramesHalves)
{
    EXPECT_EQ(materialRecord().shaderProgramResources, renderer->shaderProgramStorage()->resource(&program));
    MaterialBindGroupHandler& handler = makeMaterialHandler();
    EXPECT_EQ(handler.options.set, materialSet);
    ASSERT_EQ(handler.collections.size(), 1u);
    const Render::BindGroupCollection& collection = handler.collections.begin()->second;
    // Collections are keyed by layout, and the key here must be the program's own layout for the
    // material set.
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
    // Frame 1's half starts 256 bytes after frame 0's, which is where the upload test below looks
    // for it.
    EXPECT_EQ(buffer.frameStride, 256u);
}

TEST_F(GpuBindGroups, MaterialUpdateEmptiesItsHandlersAndRepointsTheProgram)
{
    // Called twice so that the material has two handlers to give up; the returned references would
    // not survive the update.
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
    // Two handlers with two bind groups each make four, all waiting for deferred deletion.
    EXPECT_EQ(deferred().bindGroups.size(), 4u);
    EXPECT_EQ(materialRecord().shaderProgramResources, renderer->shaderProgramStorage()->resource(&other));

    renderer->materialStorage()->remove(&material);
    EXPECT_EQ(renderer->materialStorage()->resource(&material), nullptr);
    // Cleared so that the warning found below can only come from the second removal, which finds
    // no record.
    log.clear();
    renderer->materialStorage()->remove(&material);
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for Material 0x"), std::string::npos)
        << log.text();
}

TEST_F(GpuBindGroups, ChangedTextureIsRewrittenInEachFramesGroupOnce)
{
    MaterialBindGroupHandler& handler = makeMaterialHandler();
    // A reference into the handler, so each check below sees the current state without looking it
    // up again.
    const auto& state = handler.bindingStates.at(0);
    EXPECT_FALSE(state.dirty);

    // The pixels grow: the texture is re-created inside its record, which the state points to.
    setTexels({200, 200, 200, 200}, 2);
    renderer->textureStorage()->update(&texture);
    EXPECT_TRUE(state.dirty);

    // The first update clears the flag but leaves one frame to go, because only frame 0's group
    // has been rewritten. Frame 1 brings the count to 0, and a further update must leave it there,
    // not start over or go below zero.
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
    // The reference is not kept, since the update on the next line destroys the handler.
    makeMaterialHandler();
    renderer->materialStorage()->update(&material);
    ASSERT_TRUE(materialRecord().handlers.empty());
    // Changed while no handler exists. The handler made next reads the texture as it now is and so
    // starts clean.
    texture.addressModeU.set(Texture::AddressMode::ClampToEdge);
    MaterialBindGroupHandler& again = makeMaterialHandler();
    EXPECT_FALSE(again.bindingStates.at(0).dirty);
}

TEST_F(GpuBindGroups, MaterialUploadWritesTheFramesOwnHalf)
{
    MaterialBindGroupHandler& handler = makeMaterialHandler();
    const std::vector<uint8_t> block(16, 0x5C);
    // Supplies bytes for the uniform buffer's binding alone and an empty block for anything else
    // it is asked about.
    material.setUBODataCallback([&](uint32_t set, uint32_t binding) {
        return set == materialSet && binding == 1 ? block : std::vector<uint8_t>{};
    });
    OxGpu::Buffer& gpuBuffer = renderer->bufferStorage()->resource(&uniforms)->buffer;

    upload(handler, 1);
    // Uploading for frame 1 writes at 256 and must leave frame 0's half with its initial 0xAB
    // bytes, since the other frame may still be reading them.
    EXPECT_EQ(readBytes(gpuBuffer, 256, 16), block);
    EXPECT_EQ(readBytes(gpuBuffer, 0, 16), std::vector<uint8_t>(16, 0xAB));
    upload(handler, 0);
    EXPECT_EQ(readBytes(gpuBuffer, 0, 16), block);
}

TEST_F(GpuBindGroups, EntityGroupBindsItsSlotAndWritesTheWorldMatrixThere)
{
    ModelMatrixUBO page;
    // Starts as all zeros so that a write in the wrong place shows up when the zeros are counted.
    page.data.assign(ModelMatrixUBO::byteSize, 0);
    const std::vector<uint8_t> zeros(ModelMatrixUBO::byteSize, 0);
    page.buffer = Render::createUniformBuffer(*renderer->device(), *renderer->graphicsQueue(), zeros.data(),
                                              zeros.size());
    Entity entity;
    auto* transform = entity.createComponent<Transform>();
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6));
    transform->worldMatrix.set(world);

    Forward::BuildingBlocks::BindGroups::EntityBindGroup handler;
    // Hands out the same page for whatever page number is asked. The return type is spelled out
    // because a lambda would otherwise return a copy, and the write would be lost.
    handler.pageLookup = [&page](uint32_t) -> ModelMatrixUBO& { return page; };
    handler.slot = 3;
    handler.entity = &entity;
    // The offset is worked out in createCollection, so an upload before that has nowhere to write
    // and must leave the page alone.
    handler.upload(nullptr, renderer.get(), 0);
    EXPECT_EQ(std::count(page.data.begin(), page.data.end(), 0), ptrdiff_t(page.data.size()))
        << "no offset yet";

    handler.createCollection(layouts()[0], renderer.get(), &material);
    EXPECT_TRUE(handler.offsetValid);
    // Slot 3 at 64 bytes per matrix: 3 x 64 = 192.
    EXPECT_EQ(handler.dynamicOffset, 192u);
    ASSERT_EQ(handler.collections.at(layouts()[0]).bindGroups.size(), 2u);

    // Done for frame 1, yet the matrix is found at the slot's plain offset: the page's own bytes
    // are not split by frame.
    handler.upload(nullptr, renderer.get(), 1);
    glm::mat4 written;
    std::memcpy(&written, page.data.data() + 192, sizeof(written));
    EXPECT_EQ(written, world);
    // The matrix fills bytes 192 to 255, so everything before and after it must still be zero, or
    // a neighbouring slot was overwritten.
    EXPECT_EQ(std::count(page.data.begin(), page.data.begin() + 192, 0), 192);
    EXPECT_EQ(std::count(page.data.begin() + 256, page.data.end(), 0), ptrdiff_t(page.data.size() - 256));
}

TEST_F(GpuBindGroups, LightGroupUploadsTheWholeBlockAndReleasesItsBuffer)
{
    Forward::BuildingBlocks::BindGroups::LightBindGroup handler;
    // Creates the handler's buffer, so it comes before createCollection, whose bind groups refer
    // to that buffer.
    handler.updateResources(renderer.get());
    ASSERT_TRUE(handler.buffer.isValid());
    handler.createCollection(layouts()[2], renderer.get(), &material);
    const auto& collection = handler.collections.at(layouts()[2]);
    EXPECT_EQ(collection.set, 2u);
    EXPECT_EQ(collection.bindGroups.size(), 2u);

    Entity entity;
    std::vector<Light*> lights;
    // Nine lights are registered, one more than the block reports: the count read at byte 640
    // below must be 8.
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

    // Taken before the release, which leaves the handler's buffer invalid. It proves that the
    // buffer queued for deletion is the same one.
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
    // The layout comes from the fixture's program, while this material's program has only a vertex
    // stage without that set. The collection is still entered under the layout, but with no bind
    // groups in it.
    handler.createCollection(layouts()[2], renderer.get(), &plain);
    ASSERT_EQ(handler.collections.size(), 1u);
    EXPECT_TRUE(handler.collections.begin()->second.bindGroups.empty());

    // Neither a material the storage never saw.
    Material unknown;
    // Has a program that does use the set, so the empty result can only come from the material not
    // being in the storage.
    unknown.shaderProgram.set(&program);
    // Emptied first so that begin() below is the collection just created and not the one from the
    // earlier material.
    handler.collections.clear();
    handler.createCollection(layouts()[2], renderer.get(), &unknown);
    EXPECT_TRUE(handler.collections.begin()->second.bindGroups.empty());
}

} // namespace
