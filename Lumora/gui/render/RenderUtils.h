#pragma once

#include <Lumora/gui/Texture.h>

#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/BarrierOptions.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/BufferOptions.h>
#include <OxGpu/CopyOptions.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Format.h>
#include <OxGpu/Handle.h>
#include <OxGpu/SamplerOptions.h>
#include <OxGpu/TextureOptions.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OxGpu {
class CommandRecorder;
class Device;
class Queue;
} // namespace OxGpu

namespace Lumora {

class Entity;
class StagingContext;
class Transform;
struct TextureResource;

// Turning scene resources into GPU objects. The synchronous functions record into a command
// buffer of their own, submit it and wait until the queue is idle; they run on the thread that
// owns the GPU contexts.
namespace Render {

struct DeviceDecisions;

// The options a texture is created with. The external memory handle type of an exportable
// texture is the platform's (an opaque file descriptor); with a device given, only when the
// device can export it, else none. With a device given, a single picture of four 8-bit channels
// larger than the device's 2D images gets an extent scaled down to fit, keeping its aspect.
// Compare against a stored record with the same device.
OxGpu::TextureOptions textureOptionsFrom(const Texture& texture, const OxGpu::Device* device = nullptr);
OxGpu::TextureType toTextureType(Texture::TextureType type);

// Creates record.texture from the texture's options (stored in record.options), publishes its
// exported memory handle, and uploads the pixel data (scaled down when the extent was fitted to
// the device), or without data fills a writable colour image with zeros, and leaves it in the
// shader-read-only layout. Options the device cannot make an image of leave record.texture null,
// with a warning. The view is the caller's.
void createTexture(OxGpu::Device& device, OxGpu::Queue& queue, Texture& texture, TextureResource& record);
// The sampler of a texture: its filter and address settings, and the anisotropy decided for the
// device (off at 1).
OxGpu::SamplerOptions samplerOptions(const Texture& texture, const DeviceDecisions& decisions);
// Creates record.sampler with samplerOptions.
void createSampler(OxGpu::Device& device, const DeviceDecisions& decisions, const Texture& texture,
                   TextureResource& record);
// Uploads every layer and mip level, packed layer by layer and within a layer level by level.
// Pixel data shorter than the texture needs is not read: a warning, and only the layout changes
// (a new image, from the undefined layout, is filled with zeros as createTexture does).
void uploadTextureData(OxGpu::Device& device, OxGpu::Queue& queue, const Texture& texture,
                       TextureResource& record, OxGpu::TextureLayout oldLayout,
                       OxGpu::TextureLayout newLayout);
void transitionTextureLayout(OxGpu::Device& device, OxGpu::Queue& queue,
                             OxGpu::Handle<OxGpu::Texture_t> texture, OxGpu::Format format,
                             OxGpu::TextureLayout oldLayout, OxGpu::TextureLayout newLayout);
// Throws std::invalid_argument("unsupported layout transition!") for a pair it has no masks for,
// before recording anything.
void recordLayoutTransition(OxGpu::CommandRecorder& recorder, OxGpu::Handle<OxGpu::Texture_t> texture,
                            OxGpu::Format format, OxGpu::TextureLayout oldLayout,
                            OxGpu::TextureLayout newLayout);

// The barrier recordLayoutTransition records (same failure).
OxGpu::TextureMemoryBarrierOptions layoutTransitionBarrier(OxGpu::Handle<OxGpu::Texture_t> texture,
                                                           OxGpu::Format format,
                                                           OxGpu::TextureLayout oldLayout,
                                                           OxGpu::TextureLayout newLayout);
// Bytes of one texel, or of one block for block-compressed formats.
uint32_t bytesPerTexelBlock(OxGpu::Format format);
// Bytes of one array layer with all its mip levels, tightly packed.
uint64_t textureLayerSize(const OxGpu::Extent3D& extent, uint32_t mipLevels, OxGpu::Format format);
// One copy region per layer and mip level (layers outer), for data packed as textureLayerSize says.
std::vector<OxGpu::BufferTextureCopyRegion> textureCopyRegions(const OxGpu::Extent3D& extent,
                                                               uint32_t mipLevels, uint32_t arrayLayers,
                                                               OxGpu::Format format);

// A new buffer; non-empty data is uploaded at offset 0 and at every extra offset. A failed
// upload destroys the buffer before the exception leaves.
OxGpu::Buffer createBuffer(OxGpu::Device& device, OxGpu::Queue& queue, const void* data, uint64_t size,
                           const OxGpu::BufferOptions& options,
                           const std::vector<uint64_t>& extraOffsets = {});
// A GPU-only uniform buffer of the data's size holding the data.
OxGpu::Buffer createUniformBuffer(OxGpu::Device& device, OxGpu::Queue& queue, const void* data,
                                  uint64_t size);
void uploadBufferSync(OxGpu::Device& device, OxGpu::Queue& queue, OxGpu::Handle<OxGpu::Buffer_t> destination,
                      const void* data, uint64_t size, const std::vector<uint64_t>& extraOffsets = {});
// Stages the bytes in the staging context and records their copies to offset 0 and every
// extra offset; nothing is submitted.
void recordBufferUpload(OxGpu::CommandRecorder& recorder, StagingContext& stagingContext,
                        OxGpu::Handle<OxGpu::Buffer_t> destination, const void* data, uint64_t size,
                        const std::vector<uint64_t>& extraOffsets = {});

// The words of a shader file in the engine's embedded store (its bytes rounded down to whole
// words). Throws std::system_error (no such file or directory, the path as its text) when the
// path is not a file there.
std::vector<uint32_t> embeddedShaderCode(const std::string& path);

// The features the device was created with; none for a device its resource manager does not know.
OxGpu::AdapterFeatures enabledFeatures(OxGpu::Device& device);
// The line width a pipeline can be given: a device without the wide-lines feature draws width 1
// only, and anything else in a pipeline is invalid there.
float drawableLineWidth(float requested, const OxGpu::AdapterFeatures& enabled);

// The entity's first Transform, else that of its nearest ancestor that has one; null if none.
Transform* transformComponent(const Entity* entity);

} // namespace Render
} // namespace Lumora
