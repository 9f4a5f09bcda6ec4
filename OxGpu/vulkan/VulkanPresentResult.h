#pragma once

#include <OxGpu/Enums.h>

#include <vulkan/vulkan.h>

namespace OxGpu {

// Maps the result of an acquisition or presentation. Success, suboptimal, not ready and timeout
// are Success; an error without an outcome of its own is reported as DeviceLost (and logged),
// never as Success, because the image index that goes with it is meaningless.
PresentResult toPresentResult(VkResult result, const char* function);

} // namespace OxGpu
