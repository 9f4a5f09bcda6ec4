/*
 * Creates a view of a texture through the manager and deletes it when the object dies or is
 * assigned over. The device is needed only for the creation, so it is not stored.
 */
#include <OxGpu/TextureView.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

TextureView::TextureView(VulkanResourceManager* manager, Handle<Device_t> device, Handle<Texture_t> texture,
                         const TextureViewOptions& options)
    : m_api(manager), m_textureView(manager->createTextureView(device, texture, options))
{
}

TextureView::~TextureView()
{
    release();
}

TextureView::TextureView(TextureView&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_textureView(std::exchange(other.m_textureView, {}))
{
}

TextureView& TextureView::operator=(TextureView&& other) noexcept
{
    if (this != &other) {
        // The old view goes first, through its own manager, before both members are overwritten.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_textureView = std::exchange(other.m_textureView, {});
    }
    return *this;
}

void TextureView::release()
{
    if (m_textureView.isValid())
        m_api->deleteTextureView(m_textureView);
    m_textureView = {};
}

} // namespace OxGpu
