#pragma once

#include <cstdint>
#include <variant>

namespace OxGpu {

// An exported operating-system handle of a resource's memory; empty unless the resource was
// created with an external handle type and the platform could export it.
struct MemoryHandle
{
    std::variant<std::monostate, int, void*> handle; // file descriptor or Windows handle
    uint64_t allocationSize{0};
    uint64_t allocationOffset{0};
};

} // namespace OxGpu
