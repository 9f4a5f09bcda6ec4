#pragma once

#include <tests/media/TestMedia.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// Picture files a user may well open that the decoders refuse, made from the small red-blue PNG.
namespace BrokenPictures {

inline std::vector<char> redBluePng()
{
    std::ifstream file(VistrelTestMedia::path("red-blue-sbs.png"), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path write(const std::string& name, const std::vector<char>& bytes)
{
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

// The first half of a valid picture: its header and part of its pixel data.
inline std::filesystem::path truncated()
{
    std::vector<char> bytes = redBluePng();
    bytes.resize(bytes.size() / 2);
    return write("truncated.png", bytes);
}

inline uint32_t crc32(const char* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A well-formed PNG whose header claims width x height over the small picture's data.
inline std::filesystem::path claiming(uint32_t width, uint32_t height)
{
    std::vector<char> bytes = redBluePng();
    // The signature (8 bytes), the header chunk's length and type (8), then width and height
    // big-endian, and the chunk's CRC over type and 13 data bytes at offset 29.
    const auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(bytes.data() + 12, 17));
    return write("claims-" + std::to_string(width) + "x" + std::to_string(height) + ".png", bytes);
}

struct Case
{
    const char* name;
    std::filesystem::path (*make)();
};

// A missing file, a cut-off one, and one too large to decode: each fails to load.
inline std::vector<Case> cases()
{
    return {{"missing", [] { return std::filesystem::path(testing::TempDir()) / "no-such-picture.png"; }},
            {"truncated", &truncated},
            {"huge", [] { return claiming(30000, 30000); }}};
}

inline void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

inline std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace BrokenPictures
