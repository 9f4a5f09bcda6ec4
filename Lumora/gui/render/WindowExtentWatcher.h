#pragma once

#include <cstdint>

namespace Lumora {

// The size and content scale of the window a render target follows; the application implements
// it for its window.
class WindowExtentWatcher
{
public:
    virtual ~WindowExtentWatcher() = default;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    virtual float scaleFactor() const = 0;
};

} // namespace Lumora
