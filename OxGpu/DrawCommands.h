#pragma once

#include <cstdint>

namespace OxGpu {

// Inputs of a render-pass command recorder. A negative viewport height flips y.
struct Viewport
{
    float x{0.0f};
    float y{0.0f};
    float width{0.0f};
    float height{0.0f};
    float minDepth{0.0f};
    float maxDepth{1.0f};
};

struct Rect2D
{
    int32_t x{0};
    int32_t y{0};
    uint32_t width{0};
    uint32_t height{0};
};

struct DrawCommand
{
    uint32_t vertexCount{0};
    uint32_t instanceCount{1};
    uint32_t firstVertex{0};
    uint32_t firstInstance{0};
};

struct DrawIndexedCommand
{
    uint32_t indexCount{0};
    uint32_t instanceCount{1};
    uint32_t firstIndex{0};
    int32_t vertexOffset{0};
    uint32_t firstInstance{0};
};

} // namespace OxGpu
