#include <OxGui/StringConversion.h>

#include <cstdint>

namespace OxGui {

namespace {

constexpr char32_t replacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        c -= 0x10000;
        out += char16_t(0xD800 | (c >> 10));
        out += char16_t(0xDC00 | (c & 0x3FF));
    }
}

} // namespace

std::u16string utf8StringToWide(const char* text, std::size_t length)
{
    std::u16string result;
    result.reserve(length);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    std::size_t i = 0;
    while (i < length) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            result += char16_t(lead);
            ++i;
            continue;
        }
        // The lead byte fixes the sequence's length and the range of its second byte, which
        // rules out overlong forms, surrogates and values past U+10FFFF.
        int continuations = 0;
        uint8_t low = 0x80, high = 0xBF;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            c = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            c = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            result += char16_t(replacement);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int n = 0; n < continuations; ++n, ++i) {
            if (i >= length || bytes[i] < low || bytes[i] > high) {
                complete = false; // the maximal valid prefix is replaced as one
                break;
            }
            c = (c << 6) | (bytes[i] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        appendUtf16(result, complete ? c : replacement);
    }
    return result;
}

std::string wideStringToUtf8(const char16_t* text, std::size_t length)
{
    std::string result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = replacement;
        }
        appendUtf8(result, c);
    }
    return result;
}

} // namespace OxGui
