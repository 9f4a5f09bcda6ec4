#pragma once

#include <cstdint>
#include <vector>

namespace OxUtils {

// Whole-file contents: resize() zero-fills new bytes, size() is the byte count.
using ByteArray = std::vector<std::uint8_t>;

} // namespace OxUtils
