/*
 * Loads a compiled shader file as 32-bit words for the tests; a file that cannot be opened gives
 * an empty vector.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The words of a test shader compiled at build time.
inline std::vector<uint32_t> testShaderCode(const std::string& name)
{
    std::ifstream file(std::string(LUMORA_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Bytes beyond the last whole word are dropped.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}
