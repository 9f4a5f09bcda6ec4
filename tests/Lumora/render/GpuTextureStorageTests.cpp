/*
 * Follows textures through the storage as they are added, changed and removed. A changed texture
 * keeps its record, and its extent decides whether the image inside is kept or replaced. Replaced
 * and removed objects are not destroyed on the spot but land in the deferred lists, which the
 * tests count. A texture that describes no usable image still gets a record, with invalid handles
 * in it.
 */
#include "RendererFixture.h"

#include <Lumora/gui/Texture2D.h>

#include <gtest/gtest.h>

using namespace Lumora;

namespace {

class GpuTextureStorage : public RendererFixture
{
protected:
    // An RGBA8 texture of width x height whose pixels all hold `value`.
    std::unique_ptr<Texture2D> makeTexture(uint32_t width, uint32_t height, uint8_t value)
    {
        auto texture = std::make_unique<Texture2D>();
        texture->objectName = "checker";
        setPixels(*texture, width, height, value);
        return texture;
    }
    void setPixels(Texture2D& texture, uint32_t width, uint32_t height, uint8_t value)
    {
        // Widened before multiplying, so that a large extent cannot wrap in 32 bits; 4 x 2 texels
        // give 32 bytes.
        pixels.assign(size_t(width) * height * 4, value);
        texture.width.set(width);
        texture.height.set(height);
        texture.format.set(OxGpu::Format::R8G8B8A8_UNORM);
        texture.dataSize.set(pixels.size());
        texture.data.set(pixels.data());
    }
    TextureStorage& storage() { return *renderer->textureStorage(); }

    // Kept in the fixture because the texture is given just an address and a size. Each setPixels
    // call refills this vector, so it serves one texture at a time.
    std::vector<uint8_t> pixels;
};

TEST_F(GpuTextureStorage, NewPixelsReuploadOtherExtentRecreatesInTheSameRecord)
{
    auto texture = makeTexture(2, 2, 10);
    storage().add(texture.get());
    // This pointer is used across both updates below, which works only if the record stays where
    // it is.
    TextureResource* record = renderer->textureResource(texture.get());
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->texture.isValid());
    ASSERT_TRUE(record->view.isValid());
    ASSERT_TRUE(record->sampler.isValid());
    const auto image = record->texture.handle();
    const auto view = record->view.handle();

    // Same extent, other bytes: image and view are reused, so nothing is retired.
    setPixels(*texture, 2, 2, 20);
    storage().update(texture.get());
    EXPECT_EQ(record->texture.handle(), image);
    EXPECT_EQ(record->view.handle(), view);
    EXPECT_TRUE(deferred().textures.empty());

    // An image's extent is fixed when it is created, so going from 2 to 4 texels wide needs a new
    // image and a new view.
    setPixels(*texture, 4, 2, 30);
    storage().update(texture.get());
    EXPECT_EQ(renderer->textureResource(texture.get()), record);
    EXPECT_NE(record->texture.handle(), image);
    EXPECT_NE(record->view.handle(), view);
    EXPECT_EQ(record->options.extent.width, 4u);
    // The old image, view and sampler wait here, one of each. The image is not destroyed yet, so
    // its handle can still be compared.
    ASSERT_EQ(deferred().textures.size(), 1u);
    EXPECT_EQ(deferred().textures[0].handle(), image);
    EXPECT_EQ(deferred().textureViews.size(), 1u);
    EXPECT_EQ(deferred().samplers.size(), 1u);

    storage().remove(texture.get());
    EXPECT_EQ(renderer->textureResource(texture.get()), nullptr);
    // One image from the change of extent and one from the removal.
    EXPECT_EQ(deferred().textures.size(), 2u);
}

// Depth images get a view of their depth aspect; a colour aspect would be invalid.
class GpuDepthTextureView : public GpuTextureStorage, public ::testing::WithParamInterface<OxGpu::Format>
{
};

TEST_P(GpuDepthTextureView, ViewShowsTheDepthAspect)
{
    Texture2D texture;
    texture.width.set(4);
    texture.height.set(4);
    texture.format.set(GetParam());
    texture.usage.set(0x20 | 0x4); // depth-stencil attachment, sampled
    // No pixels are set: the image is made from extent, format and usage alone.
    storage().add(&texture);
    EXPECT_TRUE(renderer->textureResource(&texture)->view.isValid());
}

INSTANTIATE_TEST_SUITE_P(GpuDepthFormats, GpuDepthTextureView,
                         ::testing::Values(OxGpu::Format::D16_UNORM, OxGpu::Format::D32_SFLOAT));

TEST_F(GpuTextureStorage, OneDimensionalTextureGetsAnEmptyRecord)
{
    // A local type that reports itself as one-dimensional. Looking it up gives a record, but one
    // without image or view.
    struct Texture1D : Texture
    {
        Texture1D() : Texture(TextureType::Texture1D) {}
        bool loadTexture(const std::string&) override { return false; }
    } texture;
    texture.width.set(4);
    texture.format.set(OxGpu::Format::R8G8B8A8_UNORM);
    storage().add(&texture);
    const TextureResource* record = renderer->textureResource(&texture);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->texture.isValid());
    EXPECT_FALSE(record->view.isValid());
}

// A texture whose file could not be read describes no image: no image is made (an undefined
// format or an empty extent is invalid), and the materials keep the stand-in bound.
TEST_F(GpuTextureStorage, ATextureThatDidNotLoadGetsAnEmptyRecord)
{
    Texture2D missing;
    missing.setPath("/nonexistent/picture.png");
    storage().add(&missing);
    const TextureResource* record = renderer->textureResource(&missing);
    // The record exists even so, which means callers have to test its view and not just the
    // pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->texture.isValid());
    EXPECT_FALSE(record->view.isValid());
    // The update path meets the same missing description and must hold back just as add does.
    storage().update(&missing);
    EXPECT_FALSE(renderer->textureResource(&missing)->texture.isValid());
}

TEST_F(GpuTextureStorage, FallbackIsOneTexelKeptUntilClear)
{
    TextureResource* fallback = storage().fallbackResource();
    ASSERT_TRUE(fallback->view.isValid());
    ASSERT_TRUE(fallback->sampler.isValid());
    EXPECT_EQ(fallback->options.extent.width, 1u);
    EXPECT_EQ(storage().fallbackResource(), fallback);
    storage().clear();
    // Nothing else was stored, so a count of 1 also shows that the second call made no second
    // image.
    EXPECT_EQ(deferred().textures.size(), 1u);
}

TEST_F(GpuTextureStorage, MissingTexturesWarn)
{
    auto texture = makeTexture(1, 1, 0);
    // This texture was never added, so there is no record to update; the warning names it by its
    // objectName.
    storage().update(texture.get());
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for Texture checker"),
              std::string::npos)
        << log.text();
}

} // namespace
