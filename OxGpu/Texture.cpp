/*
 * Owns a texture record, whether created here or handed in, and reaches it through the manager by
 * handle for mapping, layout and memory queries. The mapped pointer is cached, and releasing the
 * texture ends the mapping first.
 */
#include <OxGpu/Texture.h>

#include <OxGpu/TextureView.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

Texture::Texture(VulkanResourceManager* manager, Handle<Device_t> device, const TextureOptions& options)
    : m_api(manager), m_device(device), m_texture(manager->createTexture(device, options))
{
}

Texture::Texture(VulkanResourceManager* manager, Handle<Device_t> device, Handle<Texture_t> texture)
    : m_api(manager), m_device(device), m_texture(texture)
{
}

Texture::~Texture()
{
    release();
}

Texture::Texture(Texture&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_texture(std::exchange(other.m_texture, {})), m_mapped(std::exchange(other.m_mapped, nullptr))
{
}

Texture& Texture::operator=(Texture&& other) noexcept
{
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_texture = std::exchange(other.m_texture, {});
        m_mapped = std::exchange(other.m_mapped, nullptr);
    }
    return *this;
}

void Texture::release()
{
    // Unmapping finds the record through m_texture, so it has to come before the delete and the
    // reset.
    unmap();
    if (m_texture.isValid())
        m_api->deleteTexture(m_texture);
    m_texture = {};
}

TextureView Texture::createView(const TextureViewOptions& options) const
{
    // Needs a texture with a manager, because the view's constructor calls through it at once.
    return TextureView(m_api, m_device, m_texture, options);
}

void* Texture::map()
{
    // Repeated calls share one mapping and are not counted: after two map() calls, a single
    // unmap() ends it.
    if (m_mapped)
        return m_mapped;
    if (VulkanTexture* texture = m_api ? m_api->getTexture(m_texture) : nullptr)
        m_mapped = texture->map();
    // Still null when no record was found or the mapping failed, so the next call tries again.
    return m_mapped;
}

void Texture::unmap()
{
    if (!m_mapped)
        return;
    // No null test on m_api is needed, since m_mapped is set only after a lookup through it.
    if (VulkanTexture* texture = m_api->getTexture(m_texture))
        texture->unmap();
    m_mapped = nullptr;
}

SubresourceLayout Texture::getSubresourceLayout(const TextureSubresource& subresource) const
{
    const VulkanTexture* texture = m_api ? m_api->getTexture(m_texture) : nullptr;
    return texture ? texture->getSubresourceLayout(subresource) : SubresourceLayout{};
}

MemoryHandle Texture::externalMemoryHandle() const
{
    const VulkanTexture* texture = m_api ? m_api->getTexture(m_texture) : nullptr;
    return texture ? texture->memoryHandle : MemoryHandle{};
}

} // namespace OxGpu
