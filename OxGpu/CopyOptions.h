/*
 * Describes transfer commands as plain data for CommandRecorder. A buffer copy is one byte range,
 * while the texture copies and the blit name two resources, the layout each texture is in when the
 * command runs, and a list of regions. The defaults select mip 0 and layer 0 of the colour aspect.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/TextureOptions.h>

#include <array>
#include <cstdint>
#include <vector>

namespace OxGpu {

// Copies and blits recorded outside render passes. Every value reaches Vulkan unchanged.

struct Offset3D
{
    int32_t x{0};
    int32_t y{0};
    int32_t z{0};
};

struct TextureSubresourceLayers
{
    // Has to be changed for depth or stencil textures, which have no colour aspect.
    Flags aspectMask{0x1}; // TextureAspectFlagBits
    uint32_t mipLevel{0};
    uint32_t baseArrayLayer{0};
    uint32_t layerCount{1};
};

struct BufferCopy
{
    Handle<Buffer_t> src;
    uint64_t srcOffset{0};
    Handle<Buffer_t> dst;
    uint64_t dstOffset{0};
    uint64_t byteSize{0};
};

struct BufferTextureCopyRegion
{
    uint64_t bufferOffset{0};
    // Counted in texels, not bytes; 0 means rows are packed to the copied width. With 128 and
    // 4-byte texels, rows start 512 bytes apart.
    uint32_t bufferRowLength{0};
    uint32_t bufferTextureHeight{0};
    TextureSubresourceLayers textureSubResource;
    Offset3D textureOffset;
    Extent3D textureExtent;
};

struct BufferToTextureCopy
{
    Handle<Buffer_t> srcBuffer;
    Handle<Texture_t> dstTexture;
    TextureLayout dstTextureLayout{TextureLayout::TransferDstOptimal};
    std::vector<BufferTextureCopyRegion> regions;
};

struct TextureCopyRegion
{
    TextureSubresourceLayers srcSubresource;
    Offset3D srcOffset;
    TextureSubresourceLayers dstSubresource;
    Offset3D dstOffset;
    Extent3D extent;
};

struct TextureToTextureCopy
{
    Handle<Texture_t> srcTexture;
    TextureLayout srcLayout{TextureLayout::TransferSrcOptimal};
    Handle<Texture_t> dstTexture;
    TextureLayout dstLayout{TextureLayout::TransferDstOptimal};
    std::vector<TextureCopyRegion> regions;
};

struct TextureBlitRegion
{
    TextureSubresourceLayers srcSubresource;
    // Two opposite corners, the upper bound exclusive; swapping them on one side mirrors the
    // image.
    std::array<Offset3D, 2> srcOffsets;
    TextureSubresourceLayers dstSubresource;
    std::array<Offset3D, 2> dstOffsets;
};

struct TextureBlitOptions
{
    Handle<Texture_t> srcTexture;
    TextureLayout srcLayout{TextureLayout::TransferSrcOptimal};
    Handle<Texture_t> dstTexture;
    TextureLayout dstLayout{TextureLayout::TransferDstOptimal};
    std::vector<TextureBlitRegion> regions;
    FilterMode scalingFilter{FilterMode::Nearest};
};

} // namespace OxGpu
