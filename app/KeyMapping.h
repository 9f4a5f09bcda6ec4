#pragma once

#include <functional>

namespace tvk::qt {

// A configured key: Qt key code and the exact Qt modifier bits it needs.
struct KeyMapping
{
    int key = 0;
    int modifiers = 0;
    std::function<void()> action;
};

} // namespace tvk::qt
