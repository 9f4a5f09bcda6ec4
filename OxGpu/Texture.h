/*
 * Move-only owner of a texture that can also make views of it, map it and report its memory
 * layout. A view gets the texture's handle but not its ownership.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/MemoryHandle.h>
#include <OxGpu/TextureOptions.h>
#include <OxGpu/TextureViewOptions.h>

namespace OxGpu {

class VulkanResourceManager;
class TextureView;

class Texture
{
public:
    Texture() = default;
    Texture(VulkanResourceManager* manager, Handle<Device_t> device, const TextureOptions& options);
    // Wraps an existing record, such as a swapchain image's.
    Texture(VulkanResourceManager* manager, Handle<Device_t> device, Handle<Texture_t> texture);
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    Handle<Texture_t> handle() const { return m_texture; }
    bool isValid() const { return m_texture.isValid(); }
    operator Handle<Texture_t>() const { return m_texture; }

    TextureView createView(const TextureViewOptions& options = {}) const;
    void* map();
    void unmap();
    // Returns an all-zero layout when the texture has no record, so a size of 0 marks the failure.
    SubresourceLayout getSubresourceLayout(const TextureSubresource& subresource = {}) const;
    MemoryHandle externalMemoryHandle() const;

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<Texture_t> m_texture;
    // Non-null exactly while this object holds a mapping; it moves along with the handle, so the
    // new owner does the unmapping.
    void* m_mapped{nullptr};
};

} // namespace OxGpu
