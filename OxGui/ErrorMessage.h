#pragma once

#include <cstdint>
#include <string>

namespace OxGui {

// The system's text for an error number (here the C library's errno texts); "Unknown error "
// and the number as an unsigned decimal when the system has none.
std::string windowsErrorMessage(uint32_t code);

} // namespace OxGui
