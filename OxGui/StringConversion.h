#pragma once

#include <cstddef>
#include <string>

namespace OxGui {

// UTF-8 to and from the wide text of the Windows API, UTF-16. Neither fails: each ill-formed
// part of the input (a stray or missing continuation byte, an overlong form, a surrogate, a
// value past U+10FFFF; in UTF-16 an unpaired surrogate) becomes one U+FFFD.
std::u16string utf8StringToWide(const char* text, std::size_t length);
std::string wideStringToUtf8(const char16_t* text, std::size_t length);

} // namespace OxGui
