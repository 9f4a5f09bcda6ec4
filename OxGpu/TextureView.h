/*
 * Move-only owner of a texture view, which converts to its handle so that it can be passed where
 * one is expected.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/TextureViewOptions.h>

namespace OxGpu {

class VulkanResourceManager;

// Deleting a view also drops every cached framebuffer that names it.
class TextureView
{
public:
    TextureView() = default;
    // Calls the manager straight away, so it must not be null; the texture is not kept, and its
    // lifetime stays with the caller.
    TextureView(VulkanResourceManager* manager, Handle<Device_t> device, Handle<Texture_t> texture,
                const TextureViewOptions& options);
    ~TextureView();
    TextureView(TextureView&& other) noexcept;
    TextureView& operator=(TextureView&& other) noexcept;
    TextureView(const TextureView&) = delete;
    TextureView& operator=(const TextureView&) = delete;

    Handle<TextureView_t> handle() const { return m_textureView; }
    bool isValid() const { return m_textureView.isValid(); }
    operator Handle<TextureView_t>() const { return m_textureView; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<TextureView_t> m_textureView;
};

} // namespace OxGpu
