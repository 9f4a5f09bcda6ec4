#pragma once

#include <cstddef>
#include <cstdint>

namespace OxUtils {

// Writes the absolute UTF-8 path of the running executable, followed by a terminating zero, to
// `buffer` when `capacity` holds both; otherwise writes nothing. Returns the path's length in
// bytes without the terminating zero (so a null buffer asks for the needed length), or -1 when
// the path cannot be found. When the path was written and `directoryLength` is given, it
// receives the index of the last '/'.
std::int32_t executablePath(char* buffer, std::size_t capacity, std::int32_t* directoryLength = nullptr);

} // namespace OxUtils
