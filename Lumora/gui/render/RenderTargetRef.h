#pragma once

#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/WindowExtentWatcher.h>

#include <OxGpu/Handle.h>

#include <cstdint>
#include <memory>

namespace Lumora {

// One entry of a render algorithm's render-target list: which kind of target, on which surface
// (swapchain targets), following which window, with how many layers and which extra uses.
struct RenderTargetRef
{
    RenderTarget::Type type{RenderTarget::Type::Swapchain};
    OxGpu::Handle<OxGpu::Surface_t> surface;
    std::shared_ptr<WindowExtentWatcher> extentWatcher;
    uint32_t layers{1};
    uint32_t usageFlags{0}; // RenderTargetUsageFlags

    // The watcher compares by identity: two entries following the same window are equal.
    friend bool operator==(const RenderTargetRef& a, const RenderTargetRef& b) = default;
};

} // namespace Lumora
