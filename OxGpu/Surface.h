/*
 * Move-only owner of a surface that was created elsewhere; an empty one has neither manager nor
 * handle.
 */
#pragma once

#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

class Surface
{
public:
    Surface() = default;
    // Takes over the handle, so nobody else may delete it; a valid handle needs a non-null
    // manager.
    Surface(VulkanResourceManager* manager, Handle<Surface_t> handle);
    ~Surface();
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Handle<Surface_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }

private:
    VulkanResourceManager* m_api{nullptr};
    Handle<Surface_t> m_handle;
};

} // namespace OxGpu
