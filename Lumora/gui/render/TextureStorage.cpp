/*
 * Keeps the GPU image, view and sampler of each scene texture, looked up by the texture's address.
 * add and update both end in create, which leaves a record without an image when there is nothing
 * to show; fallbackResource supplies a white texel for that case. Replaced and removed objects go
 * to the resource deleter's bucket for the current frame, since submitted work may still use them.
 * Textures are not owned, so an entry stays until remove or clear.
 */
#include "TextureStorage.h"

#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logger.h>

#include <spdlog/logger.h>

namespace Lumora {

namespace {

// Views of depth formats show the depth aspect, of the stencil-only format the stencil aspect.
OxGpu::Flags viewAspect(OxGpu::Format format)
{
    // The results are Vulkan's aspect bits: 0x1 colour, 0x2 depth, 0x4 stencil. Combined formats
    // give depth alone, because a view that shaders sample may name only one of the two.
    switch (format) {
    case OxGpu::Format::D16_UNORM:
    case OxGpu::Format::X8_D24_UNORM_PACK32:
    case OxGpu::Format::D32_SFLOAT:
    case OxGpu::Format::D16_UNORM_S8_UINT:
    case OxGpu::Format::D24_UNORM_S8_UINT:
    case OxGpu::Format::D32_SFLOAT_S8_UINT:
        return 0x2;
    case OxGpu::Format::S8_UINT:
        return 0x4;
    default:
        return 0x1;
    }
}

// Compares the properties an image is created with. They cannot change afterwards, so any
// difference means a new image, while equality lets update reuse the old one.
bool sameCreation(const OxGpu::TextureOptions& a, const OxGpu::TextureOptions& b)
{
    return a.type == b.type && a.format == b.format && a.extent == b.extent && a.mipLevels == b.mipLevels &&
           a.arrayLayers == b.arrayLayers && a.samples == b.samples && a.tiling == b.tiling &&
           a.usage == b.usage && a.memoryUsage == b.memoryUsage && a.sharingMode == b.sharingMode &&
           a.queueTypeIndices == b.queueTypeIndices && a.initialLayout == b.initialLayout &&
           a.externalMemoryHandleType == b.externalMemoryHandleType;
}

// Static storage, because the fallback texture is given a pointer to these bytes.
const uint8_t whiteTexel[4] = {0xFF, 0xFF, 0xFF, 0xFF};

} // namespace

TextureStorage::TextureStorage(Renderer* renderer)
    : m_logger(OxUtils::createLogger("texture", spdlog::level::debug)), m_renderer(renderer)
{
}

TextureStorage::~TextureStorage() = default;

void TextureStorage::add(Texture* texture)
{
    // An unknown texture gets a null entry here, filled just below. Records live behind
    // unique_ptr, so pointers from resource() survive changes to the rest of the map.
    auto& record = m_resources[texture];
    if (!record)
        record = std::make_unique<TextureResource>();
    create(texture, *record);
}

void TextureStorage::update(Texture* texture)
{
    TextureResource* record = resource(texture);
    if (!record) {
        m_logger->warn("Unable to find renderer resource for Texture {}", texture->objectName);
        return;
    }
    // A record can be known yet empty after an early return in create; it then takes the full path
    // below, even if its options match.
    const bool complete = record->texture.isValid() && record->view.isValid() && record->sampler.isValid();
    if (complete &&
        sameCreation(Render::textureOptionsFrom(*texture, m_renderer->device()), record->options)) {
        // New pixels for an image of unchanged shape go into the existing one, so its view and
        // sampler stay in use. New data at 512x512 comes here; growing to 1024x1024 rebuilds
        // instead.
        Render::uploadTextureData(*m_renderer->device(), *m_renderer->graphicsQueue(), *texture, *record,
                                  OxGpu::TextureLayout::ShaderReadOnlyOptimal,
                                  OxGpu::TextureLayout::ShaderReadOnlyOptimal);
        return;
    }
    // Only the contents are replaced. The record stays in the map at the same address.
    releaseResource(*record);
    create(texture, *record);
}

void TextureStorage::remove(const Texture* texture)
{
    auto it = m_resources.find(texture);
    if (it == m_resources.end()) {
        // A removed texture may already be destroyed: only its address can be shown.
        m_logger->warn("Unable to find renderer resource for Texture {}", static_cast<const void*>(texture));
        return;
    }
    releaseResource(*it->second);
    m_resources.erase(it);
}

void TextureStorage::clear()
{
    // Every record is handed over before the map is cleared; otherwise the GPU objects would die
    // with their records at once.
    for (auto& [texture, record] : m_resources)
        releaseResource(*record);
    m_resources.clear();
    if (m_fallback)
        releaseResource(*m_fallback);
    // With the fallback reset, a later fallbackResource call builds it again.
    m_fallback.reset();
    m_fallbackTexture.reset();
}

TextureStorage::TextureResource* TextureStorage::resource(const Texture* texture) const
{
    auto it = m_resources.find(texture);
    return it == m_resources.end() ? nullptr : it->second.get();
}

TextureStorage::TextureResource* TextureStorage::fallbackResource()
{
    // Built on first use and kept outside m_resources, so update and remove cannot reach it.
    if (!m_fallback) {
        m_fallbackTexture = std::make_unique<Texture2D>();
        m_fallbackTexture->objectName = "fallback texture";
        m_fallbackTexture->width.set(1);
        m_fallbackTexture->height.set(1);
        m_fallbackTexture->format.set(OxGpu::Format::R8G8B8A8_UNORM);
        m_fallbackTexture->data.set(const_cast<uint8_t*>(whiteTexel));
        // Four bytes, exactly one texel of the 1x1 RGBA image.
        m_fallbackTexture->dataSize.set(sizeof(whiteTexel));
        m_fallback = std::make_unique<TextureResource>();
        create(m_fallbackTexture.get(), *m_fallback);
    }
    return m_fallback.get();
}

void TextureStorage::create(Texture* texture, TextureResource& record)
{
    if (texture->externalMemoryHandle.get().handle.index() != 0)
        texture->externalMemoryHandle.set(OxGpu::MemoryHandle{});
    const auto type = texture->textureType.get();
    // Other texture types return with the record as it was, without an error.
    if (type != Texture::TextureType::Texture2D && type != Texture::TextureType::Texture3D &&
        type != Texture::TextureType::Cube)
        return;
    // Nothing loaded (a missing or unreadable file): no image can be described, and the bind
    // groups keep the stand-in.
    if (texture->format.get() == OxGpu::Format::UNDEFINED || texture->width.get() == 0 ||
        texture->height.get() == 0)
        return;

    Render::createTexture(*m_renderer->device(), *m_renderer->graphicsQueue(), *texture, record);
    // An image the device could not make leaves the record empty: bindings show the fallback.
    if (!record.texture.isValid())
        return;
    const OxGpu::Format format = texture->format.get();
    OxGpu::TextureViewOptions view;
    // The cast takes the number over unchanged, so both enums have to agree for the three types
    // let through above.
    view.viewType = OxGpu::ViewType(Render::toTextureType(type));
    view.format = format;
    // Counts of 0 are raised to 1, since a view must cover at least one level and one layer: 0 mip
    // levels and 6 layers give 1 and 6.
    view.range = {viewAspect(format), 0, std::max(texture->mipLevels.get(), 1u), 0,
                  std::max(texture->arrayLayers.get(), 1u)};
    record.view = record.texture.createView(view);
    // An early return above skips the sampler too, which update's completeness test then notices.
    Render::createSampler(*m_renderer->device(), m_renderer->deviceDecisions(), *texture, record);
}

void TextureStorage::releaseResource(TextureResource& record)
{
    // The deleter takes ownership through the moves. options is left as it was, so the handles
    // tell whether a record holds an image.
    OxGpuUtils::FrameResources& bucket = m_renderer->resourceDeleter()->resourcesForCurrentFrame();
    bucket.samplers.push_back(std::move(record.sampler));
    bucket.textureViews.push_back(std::move(record.view));
    bucket.textures.push_back(std::move(record.texture));
}

} // namespace Lumora
