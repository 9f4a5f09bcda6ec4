/*
 * Builds small texture files for decoder tests out of plain header fields. A test changes the
 * fields it cares about and calls bytes(), which does not check them against each other, so a
 * contradictory header is written as readily as a sound one.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Writes a DDS file in memory: the classic header, an optional DX10 header, then `payload` bytes.
struct DdsFile
{
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t flags = 0x1007;
    uint32_t pfFlags = 0x4;
    std::string fourCC = "DXT1";
    uint32_t bitCount = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
    bool dx10 = false;
    uint32_t dxgi = 0;
    uint32_t dimension = 3;
    uint32_t misc = 0;
    uint32_t arraySize = 1;
    std::size_t payload = 0;

    std::vector<std::byte> bytes() const
    {
        std::vector<std::byte> out;
        auto put = [&](uint32_t v) {
            std::byte b[4];
            std::memcpy(b, &v, 4);
            out.insert(out.end(), b, b + 4);
        };
        put(0x20534444);
        put(124);
        // A nonzero mipCount or depth switches on its own flag bit, so a test needs to set only
        // the number.
        put(flags | (mipCount ? 0x20000u : 0u) | (depth ? 0x800000u : 0u));
        put(height);
        put(width);
        put(0);
        put(depth);
        put(mipCount);
        for (int i = 0; i < 11; ++i)
            put(0);
        put(32);
        put(dx10 ? 0x4 : pfFlags);
        uint32_t code = 0;
        // Four bytes are copied whatever the length, so fourCC must not be shorter than four
        // characters.
        std::memcpy(&code, (dx10 ? std::string("DX10") : fourCC).data(), 4);
        put(code);
        put(bitCount);
        for (uint32_t m : masks)
            put(m);
        put(0x1000);
        put(caps2);
        put(0);
        put(0);
        put(0);
        if (dx10) {
            put(dxgi);
            put(dimension);
            put(misc);
            put(arraySize);
            put(0);
        }
        // The bytes count up and wrap after 255, so pixels read from a wrong offset differ from
        // the expected ones.
        for (std::size_t i = 0; i < payload; ++i)
            out.push_back(std::byte(i & 0xff));
        return out;
    }
};

