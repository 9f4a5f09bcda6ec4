/*
 * Pairs an extension's name with a version, 0 until set.
 */
#pragma once

#include <cstdint>
#include <string>

namespace OxGpu {

struct Extension
{
    std::string name;
    uint32_t version{0};
};

} // namespace OxGpu
