/*
 * Hands the fixture's device to a Renderer and checks what the renderer then owns and how it lets
 * go. Neither test registers the thread, so there is no deleter to defer with, and the storages
 * have to free their own objects while the renderer is being destroyed.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/Renderer.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Lumora;

namespace {

class GpuRenderer : public OxGpuTest::GpuTest
{
};

TEST_F(GpuRenderer, PicksTheGraphicsQueueAndOwnsTheDevice)
{
    // Taken before the move, to show that the renderer holds this very device and not another.
    const auto deviceHandle = device().handle();
    Renderer renderer(nullptr, std::move(device()));
    EXPECT_EQ(renderer.objectName, "Lumora Vulkan Renderer");
    EXPECT_EQ(renderer.device()->handle(), deviceHandle);
    EXPECT_TRUE(renderer.graphicsQueue()->handle().isValid());
    EXPECT_TRUE(renderer.graphicsQueue()->flags() & 0x1);
    // No thread has registered yet: nothing to defer with.
    EXPECT_EQ(renderer.resourceDeleter(), nullptr);
    EXPECT_EQ(renderer.stagingContext(), nullptr);
}

// Without a registered thread the storages destroy their objects themselves, still before the
// device (the validation layer reports any object that outlives it).
TEST_F(GpuRenderer, UnregisteredTeardownDestroysEverythingBeforeTheDevice)
{
    Buffer buffer(OxUtils::ByteArray(64, 1));
    buffer.memoryUsage.set(OxGpu::MemoryUsage::GpuOnly);
    buffer.usage.set(0x80 | 0x2);
    std::vector<uint8_t> texel{1, 2, 3, 4};
    Texture2D texture;
    texture.width.set(1);
    texture.height.set(1);
    texture.format.set(OxGpu::Format::R8G8B8A8_UNORM);
    texture.dataSize.set(texel.size());
    texture.data.set(texel.data());

    auto renderer = std::make_unique<Renderer>(nullptr, std::move(device()));
    renderer->bufferStorage()->add(&buffer);
    renderer->textureStorage()->add(&texture);
    // Brings the fallback texture into the teardown too, beside the two objects added by hand.
    renderer->textureStorage()->fallbackResource();
    // Shows that real GPU objects exist; without them the teardown below would prove nothing.
    ASSERT_TRUE(renderer->bufferStorage()->resource(&buffer)->buffer.isValid());
    ASSERT_TRUE(renderer->textureResource(&texture)->view.isValid());
    renderer.reset();
}

} // namespace
