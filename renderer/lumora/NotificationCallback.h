#pragma once

#include <any>
#include <functional>
#include <string_view>

namespace tvk::lumora {

// How the application renderer reports back to the shell: a fixed name and a value of the
// name's own type, called synchronously on the GUI thread from inside the renderer's calls.
using NotificationCallback = std::function<void(std::string_view name, std::any value)>;

} // namespace tvk::lumora
