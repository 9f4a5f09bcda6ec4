/*
 * Turns scene textures and raw bytes into GPU images, samplers and buffers, with the size, layout
 * and barrier arithmetic behind them. createTexture derives the image options, checks them against
 * the device, makes the image, then fills it from the pixels or with zeros and leaves it ready for
 * shader reads. The uploads that take a queue go through a staging buffer and block until that
 * queue is idle, while the record functions only append to the caller's recorder. textureLayerSize
 * and textureCopyRegions describe one packing, layer by layer and largest level first, and must
 * change together.
 */
#include <Lumora/gui/render/RenderUtils.h>

#include <Lumora/gui/EmbeddedFilesystem.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/DeviceDecisions.h>
#include <Lumora/gui/render/Downscale.h>
#include <Lumora/gui/render/StagingContext.h>
#include <Lumora/gui/render/TextureResource.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>
#include <OxGpu/Queue.h>
#include <OxGpu/vulkan/VulkanDevice.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Lumora::Render {

namespace {

using OxGpu::Format;
using OxGpu::TextureLayout;

constexpr uint32_t colorAspect = uint32_t(OxGpu::TextureAspectFlagBits::ColorBit);

// Made when needed: the warning is rare, and a logger of that name registered later is used.
std::shared_ptr<spdlog::logger> textureLogger()
{
    return OxUtils::createLogger("texture", spdlog::level::debug);
}

// Bytes per block and the block's size in texels; 1 x 1 for uncompressed formats.
struct TexelBlock
{
    // With these defaults texelBlock can give just the byte count for an uncompressed format:
    // return {4} means four bytes and a 1 x 1 block.
    uint32_t bytes{1};
    uint32_t width{1};
    uint32_t height{1};
};

// Inclusive at both ends and purely numeric, so it relies on related formats having consecutive
// enum values, as they have in Vulkan.
bool within(uint32_t value, Format first, Format last)
{
    return value >= uint32_t(first) && value <= uint32_t(last);
}

// The step counts block sizes from 4 x 4 and must be 0 to 13, as it indexes the table unchecked.
// Step 4 gives 6 x 6. An ASTC block takes 16 bytes whatever its size, so larger blocks mean fewer
// bytes per texel.
TexelBlock astcBlock(uint32_t step)
{
    static constexpr uint32_t dims[14][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                             {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    return {16, dims[step][0], dims[step][1]};
}

TexelBlock texelBlock(Format format)
{
    const uint32_t f = uint32_t(format);
    using F = Format;
    if (within(f, F::R8_UNORM, F::R8_SRGB))
        return {1};
    if (within(f, F::R8G8_UNORM, F::R8G8_SRGB) || within(f, F::R16_UNORM, F::R16_SFLOAT))
        return {2};
    if (within(f, F::R8G8B8_UNORM, F::B8G8R8_SRGB))
        return {3};
    if (within(f, F::R8G8B8A8_UNORM, F::A2B10G10R10_SINT_PACK32) ||
        within(f, F::R16G16_UNORM, F::R16G16_SFLOAT) || within(f, F::R32_UINT, F::R32_SFLOAT))
        return {4};
    if (within(f, F::R16G16B16_UNORM, F::R16G16B16_SFLOAT))
        return {6};
    if (within(f, F::R16G16B16A16_UNORM, F::R16G16B16A16_SFLOAT) ||
        within(f, F::R32G32_UINT, F::R32G32_SFLOAT))
        return {8};
    if (within(f, F::R32G32B32_UINT, F::R32G32B32_SFLOAT))
        return {12};
    if (within(f, F::R32G32B32A32_UINT, F::R32G32B32A32_SFLOAT))
        return {16};
    // The rest of the uncompressed formats.
    if (f == uint32_t(F::R4G4_UNORM_PACK8) || f == uint32_t(F::S8_UINT))
        return {1};
    if (within(f, F::R4G4B4A4_UNORM_PACK16, F::A1R5G5B5_UNORM_PACK16) || f == uint32_t(F::D16_UNORM) ||
        within(f, F::A4R4G4B4_UNORM_PACK16, F::A4B4G4R4_UNORM_PACK16))
        return {2};
    if (f == uint32_t(F::D16_UNORM_S8_UINT))
        return {3};
    if (within(f, F::B10G11R11_UFLOAT_PACK32, F::E5B9G9R9_UFLOAT_PACK32) ||
        within(f, F::X8_D24_UNORM_PACK32, F::D32_SFLOAT) || f == uint32_t(F::D24_UNORM_S8_UINT))
        return {4};
    if (f == uint32_t(F::D32_SFLOAT_S8_UINT))
        return {5};
    if (within(f, F::R64_UINT, F::R64_SFLOAT))
        return {8};
    if (within(f, F::R64G64_UINT, F::R64G64_SFLOAT))
        return {16};
    if (within(f, F::R64G64B64_UINT, F::R64G64B64_SFLOAT))
        return {24};
    if (within(f, F::R64G64B64A64_UINT, F::R64G64B64A64_SFLOAT))
        return {32};
    // Block-compressed formats: 4 x 4 blocks of 8 or 16 bytes, ASTC blocks of various sizes.
    if (within(f, F::BC1_RGB_UNORM_BLOCK, F::BC1_RGBA_SRGB_BLOCK) ||
        within(f, F::BC4_UNORM_BLOCK, F::BC4_SNORM_BLOCK) ||
        within(f, F::ETC2_R8G8B8_UNORM_BLOCK, F::ETC2_R8G8B8A1_SRGB_BLOCK) ||
        within(f, F::EAC_R11_UNORM_BLOCK, F::EAC_R11_SNORM_BLOCK))
        return {8, 4, 4};
    if (within(f, F::BC2_UNORM_BLOCK, F::BC3_SRGB_BLOCK) ||
        within(f, F::BC5_UNORM_BLOCK, F::BC7_SRGB_BLOCK) ||
        within(f, F::ETC2_R8G8B8A8_UNORM_BLOCK, F::ETC2_R8G8B8A8_SRGB_BLOCK) ||
        within(f, F::EAC_R11G11_UNORM_BLOCK, F::EAC_R11G11_SNORM_BLOCK))
        return {16, 4, 4};
    // UNORM and SRGB variants alternate here, so two neighbouring values share one block size.
    // ASTC_6x6_SRGB_BLOCK lies 9 past the first format, and 9 / 2 = 4 selects 6 x 6.
    if (within(f, F::ASTC_4x4_UNORM_BLOCK, F::ASTC_12x12_SRGB_BLOCK))
        return astcBlock((f - uint32_t(F::ASTC_4x4_UNORM_BLOCK)) / 2);
    // The float variants come one per block size, so the distance from the first is already the
    // step.
    if (within(f, F::ASTC_4x4_SFLOAT_BLOCK, F::ASTC_12x12_SFLOAT_BLOCK))
        return astcBlock(f - uint32_t(F::ASTC_4x4_SFLOAT_BLOCK));
    // A format outside the ranges above counts as one byte per texel instead of failing. Staging
    // sizes and copy offsets come from here, so a new format needs its own entry before it is
    // uploaded.
    return {1};
}

// Each level halves the sides, rounding down, but no side drops below 1. An extent of 256 x 64 x 1
// at level 7 gives 2 x 1 x 1, because 64 >> 7 is 0. The level must stay below 32, the width of the
// shifted type.
OxGpu::Extent3D mipExtent(const OxGpu::Extent3D& extent, uint32_t level)
{
    return {std::max(1u, extent.width >> level), std::max(1u, extent.height >> level),
            std::max(1u, extent.depth >> level)};
}

// Sides are rounded up to whole blocks, since a partly covered block is stored in full. A 10 x 10
// level in 4 x 4 blocks of 8 bytes has 3 columns and 3 rows and takes 72 bytes. Columns and rows
// are 64-bit so that the product of large images does not wrap.
uint64_t levelSize(const OxGpu::Extent3D& extent, const TexelBlock& block)
{
    const uint64_t columns = (extent.width + block.width - 1) / block.width;
    const uint64_t rows = (extent.height + block.height - 1) / block.height;
    return columns * rows * extent.depth * block.bytes;
}

uint32_t atLeastOne(uint32_t value)
{
    return value < 2 ? 1 : value;
}

// A side of zero counts as one. Creation and upload both take the extent from here, so they agree
// on the picture's size even when a side was left at zero.
OxGpu::Extent3D textureExtent(const Texture& texture)
{
    return {std::max(1u, texture.width.get()), std::max(1u, texture.height.get()),
            std::max(1u, texture.depth.get())};
}

bool isDepthOrStencil(Format format)
{
    return format == Format::D16_UNORM || format == Format::X8_D24_UNORM_PACK32 ||
           format == Format::D32_SFLOAT || format == Format::S8_UINT || format == Format::D16_UNORM_S8_UINT ||
           format == Format::D24_UNORM_S8_UINT || format == Format::D32_SFLOAT_S8_UINT;
}

// Null when the device has no adapter; withinLimits and textureOptionsFrom both accept that and
// then apply no limit. The pointer leads into the adapter's properties and is not meant to be
// kept.
const OxGpu::AdapterLimits* deviceLimits(const OxGpu::Device& device)
{
    return device.adapter() ? &device.adapter()->properties().limits : nullptr;
}

// Single pictures of four 8-bit channels can be scaled down to what the device takes.
bool downscalable(const OxGpu::TextureOptions& options)
{
    const Format f = options.format;
    // downscaled() is given only pixels and sizes, no format, level or layer. A format added here
    // must therefore also have four 8-bit channels, and a picture with mip levels or several
    // layers has to be turned away.
    return options.type == OxGpu::TextureType::TextureType2D && options.mipLevels == 1 &&
           options.arrayLayers == 1 &&
           (f == Format::R8G8B8A8_UNORM || f == Format::R8G8B8A8_SRGB || f == Format::B8G8R8A8_UNORM ||
            f == Format::B8G8R8A8_SRGB);
}

// Whether the device can make an image of these options; a device whose limits are unknown is
// given the benefit of the doubt.
bool withinLimits(const OxGpu::TextureOptions& options, const OxGpu::AdapterLimits* limits)
{
    // A 2D limit of zero marks limits that were never filled in, as a real Vulkan device reports
    // thousands here. Without this test every image would be refused on such a device.
    if (!limits || limits->maxImageDimension2D == 0)
        return true;
    const OxGpu::Extent3D& e = options.extent;
    const auto atMost = [](uint32_t limit, std::initializer_list<uint32_t> sides) {
        return std::all_of(sides.begin(), sides.end(), [&](uint32_t side) { return side <= limit; });
    };
    bool sides = true;
    switch (options.type) {
    case OxGpu::TextureType::TextureType1D:
        sides = atMost(limits->maxImageDimension1D, {e.width});
        break;
    case OxGpu::TextureType::TextureType3D:
        sides = atMost(limits->maxImageDimension3D, {e.width, e.height, e.depth});
        break;
    case OxGpu::TextureType::TextureTypeCube:
        sides = atMost(limits->maxImageDimensionCube, {e.width, e.height});
        break;
    default:
        sides = atMost(limits->maxImageDimension2D, {e.width, e.height});
        break;
    }
    // The layer limit holds for every image type and is separate from the sides: a cube's six
    // faces count as six layers.
    return sides && options.arrayLayers <= limits->maxImageArrayLayers;
}

// Asks what the adapter offers, by extension name. Without an adapter the answer is no, and
// textureOptionsFrom then leaves the memory unexported.
bool offersOpaqueFdExport(const OxGpu::Device& device)
{
    if (!device.adapter())
        return false;
    const std::vector<OxGpu::Extension> extensions = device.adapter()->extensions();
    return std::any_of(extensions.begin(), extensions.end(),
                       [](const OxGpu::Extension& e) { return e.name == "VK_KHR_external_memory_fd"; });
}

bool sameMemoryHandle(const OxGpu::MemoryHandle& a, const OxGpu::MemoryHandle& b)
{
    return a.handle == b.handle && a.allocationSize == b.allocationSize &&
           a.allocationOffset == b.allocationOffset;
}

// Waiting for the queue to go idle is what allows the command buffer here, and the staging buffer
// in the caller, to be destroyed on return while nothing on the GPU still reads them. It also
// waits for work submitted to the queue earlier, so it is costly inside a frame.
void submitAndWait(OxGpu::Queue& queue, OxGpu::CommandRecorder& recorder)
{
    OxGpu::CommandBuffer commands = recorder.finish();
    OxGpu::SubmitOptions submit;
    submit.commandBuffers = {commands.handle()};
    queue.submit(submit);
    queue.waitUntilIdle();
}

// A CPU-only buffer holding a copy of the bytes, for one synchronous upload; null when it could
// not be made or mapped.
OxGpu::Buffer stagedCopy(OxGpu::Device& device, std::string_view label, const void* data, uint64_t size)
{
    OxGpu::BufferOptions options;
    options.label = label;
    options.size = size;
    options.usage = uint32_t(OxGpu::BufferUsageFlagBits::TransferSrcBit);
    options.memoryUsage = OxGpu::MemoryUsage::CpuOnly;
    OxGpu::Buffer staging = device.createBuffer(options);
    void* mapped = staging.map();
    // An empty buffer reports the failure: uploadPixels and uploadBufferSync test isValid() and
    // return before recording anything.
    if (!mapped)
        return {};
    std::memcpy(mapped, data, size);
    staging.unmap();
    return staging;
}

// Commands have to be recorded for the queue they are submitted to, so callers pass the same queue
// here and to submitAndWait.
OxGpu::CommandRecorder recorderFor(OxGpu::Device& device, OxGpu::Queue& queue)
{
    OxGpu::CommandRecorderOptions options;
    options.queue = queue.handle();
    return device.createCommandRecorder(options);
}

// Uploads bytes packed as textureLayerSize says for the record's image, every layer and level.
void uploadPixels(OxGpu::Device& device, OxGpu::Queue& queue, TextureResource& record, const uint8_t* pixels,
                  TextureLayout oldLayout, TextureLayout newLayout)
{
    const OxGpu::TextureOptions& options = record.options;
    // Sized from the image's options, not the scene texture's, because the image may have been
    // scaled down. The caller must supply at least this many bytes. A 4 x 4 RGBA8 image with 3
    // levels needs 64 + 16 + 4 = 84 bytes per layer, so 504 for six layers.
    const uint64_t size =
        options.arrayLayers * textureLayerSize(options.extent, options.mipLevels, options.format);

    OxGpu::TextureMemoryBarrierOptions toTransfer;
    // These masks equal those of the matching rows in layoutTransitionBarrier's table, and a
    // change to one belongs in the other. Coming from Undefined discards the old contents, which
    // is harmless because the copy below overwrites every layer and level.
    if (oldLayout == TextureLayout::Undefined) {
        toTransfer.srcStages = 0x1;
        toTransfer.srcMask = 0;
    } else if (oldLayout == TextureLayout::ShaderReadOnlyOptimal) {
        toTransfer.srcStages = 0x80;
        toTransfer.srcMask = 0x20;
    } else {
        throw std::invalid_argument("unsupported layout transition!");
    }
    toTransfer.dstStages = 0x1000;
    toTransfer.dstMask = 0x1000;
    toTransfer.oldLayout = oldLayout;
    toTransfer.newLayout = TextureLayout::TransferDstOptimal;
    toTransfer.texture = record.texture.handle();
    toTransfer.range = {colorAspect, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF};
    // Checked before anything is made, so that a refused pair leaves nothing behind.
    layoutTransitionBarrier(record.texture.handle(), options.format, TextureLayout::TransferDstOptimal,
                            newLayout);

    OxGpu::Buffer staging = stagedCopy(device, "texture upload", pixels, size);
    if (!staging.isValid())
        return;

    OxGpu::BufferToTextureCopy copy;
    copy.srcBuffer = staging.handle();
    copy.dstTexture = record.texture.handle();
    copy.dstTextureLayout = TextureLayout::TransferDstOptimal;
    copy.regions = textureCopyRegions(options.extent, options.mipLevels, options.arrayLayers, options.format);

    // The order is fixed: the image must be in the transfer layout before the copy writes to it,
    // and may move to newLayout only afterwards. All three steps go into one submission, and the
    // staging buffer lives until that has finished.
    OxGpu::CommandRecorder recorder = recorderFor(device, queue);
    recorder.textureMemoryBarrier(toTransfer);
    recorder.copyBufferToTexture(copy);
    recordLayoutTransition(recorder, record.texture.handle(), options.format,
                           TextureLayout::TransferDstOptimal, newLayout);
    submitAndWait(queue, recorder);
}

// A new image holds whatever its memory held before. Colour images that can be written are
// given zeros instead, so that a texture without pixels never shows stale or random memory.
void initializeWithoutPixels(OxGpu::Device& device, OxGpu::Queue& queue, TextureResource& record,
                             TextureLayout newLayout)
{
    const OxGpu::TextureOptions& options = record.options;
    // Copying zeros in requires an image created with the transfer destination usage. Depth and
    // stencil images are left out because uploadPixels addresses the colour aspect.
    if ((options.usage & uint32_t(OxGpu::TextureUsageFlagBits::TransferDstBit)) &&
        !isDepthOrStencil(options.format)) {
        // The zeros cover all layers and levels and are held in CPU memory for the call: 4 MiB for
        // a single-level 1024 x 1024 RGBA8 texture.
        const std::vector<uint8_t> zeros(options.arrayLayers *
                                         textureLayerSize(options.extent, options.mipLevels, options.format));
        uploadPixels(device, queue, record, zeros.data(), options.initialLayout, newLayout);
        return;
    }
    // Here only the layout changes. The contents stay undefined until something renders or writes
    // to the image.
    transitionTextureLayout(device, queue, record.texture.handle(), options.format, options.initialLayout,
                            newLayout);
}

} // namespace

OxGpu::TextureType toTextureType(Texture::TextureType type)
{
    // The choice goes by numeric value, and 1 as well as any unknown number becomes a 2D texture.
    switch (uint32_t(type)) {
    case 0:
        return OxGpu::TextureType::TextureType1D;
    case 2:
        return OxGpu::TextureType::TextureType3D;
    case 3:
        return OxGpu::TextureType::TextureTypeCube;
    default:
        return OxGpu::TextureType::TextureType2D;
    }
}

// The device may be null: no limits are then applied, so nothing is scaled down, and a request for
// exportable memory is granted without checking support. The extent returned can be smaller than
// the texture's own, so later size calculations for the image must use these options.
OxGpu::TextureOptions textureOptionsFrom(const Texture& texture, const OxGpu::Device* device)
{
    OxGpu::TextureOptions options;
    options.type = toTextureType(texture.textureType.get());
    options.format = texture.format.get();
    options.extent = textureExtent(texture);
    options.mipLevels = atLeastOne(texture.mipLevels.get());
    options.arrayLayers = atLeastOne(texture.arrayLayers.get());
    options.samples = OxGpu::SampleCountFlagBits::Samples1Bit;
    options.tiling = OxGpu::TextureTiling::Optimal;
    options.usage = texture.usage.get();
    options.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    options.sharingMode = OxGpu::SharingMode::Exclusive;
    options.initialLayout = TextureLayout::Undefined;
    // A picture larger than the device's images is shown scaled down rather than not at all.
    if (const OxGpu::AdapterLimits* limits = device ? deviceLimits(*device) : nullptr;
        limits && downscalable(options))
        options.extent =
            fittedExtent(options.extent.width, options.extent.height, limits->maxImageDimension2D);
    // Windows handles do not exist here; the platform's exportable handle is a file descriptor.
    if (texture.exportable.get() && (!device || offersOpaqueFdExport(*device)))
        options.externalMemoryHandleType = uint32_t(OxGpu::ExternalMemoryHandleTypeFlagBits::OpaqueFD);
    return options;
}

// On success the image ends up in ShaderReadOnlyOptimal, whether or not the texture has pixels.
// The options stay in the record because later uploads compare the image's real size with the
// texture's. The call blocks while the contents are uploaded.
void createTexture(OxGpu::Device& device, OxGpu::Queue& queue, Texture& texture, TextureResource& record)
{
    record.options = textureOptionsFrom(texture, &device);
    const OxGpu::Extent3D extent = textureExtent(texture);
    // Pictures that can be scaled were already fitted by textureOptionsFrom, so this refuses the
    // rest. With a limit of 16384, a 20000 texel wide RGBA8 picture passes if it has one level and
    // one layer, but is refused if it has mip levels.
    if (!withinLimits(record.options, deviceLimits(device))) {
        OX_WARN(textureLogger(), "Lumora::Render::createTexture",
                "Texture {} of {} x {} x {} is larger than the device's images can be; not created",
                texture.objectName, extent.width, extent.height, extent.depth);
        // Leaves the record with an invalid image, so that one from an earlier call is not taken
        // for this texture's.
        record.texture = {};
        return;
    }
    if (record.options.extent != extent)
        OX_WARN(textureLogger(), "Lumora::Render::createTexture",
                "Texture {} of {} x {} is larger than the device's images can be; scaled down to {} x {}",
                texture.objectName, extent.width, extent.height, record.options.extent.width,
                record.options.extent.height);
    record.texture = device.createTexture(record.options);
    if (record.options.externalMemoryHandleType != 0) {
        const OxGpu::MemoryHandle handle = record.texture.externalMemoryHandle();
        // The handle is passed back through the scene texture, where other code can pick it up.
        // Comparing first leaves the property untouched when the handle is the same.
        if (!sameMemoryHandle(handle, texture.externalMemoryHandle.get()))
            texture.externalMemoryHandle.set(handle);
    }
    if (!record.texture.isValid())
        return;
    if (texture.data.get())
        uploadTextureData(device, queue, texture, record, record.options.initialLayout,
                          TextureLayout::ShaderReadOnlyOptimal);
    else
        initializeWithoutPixels(device, queue, record, TextureLayout::ShaderReadOnlyOptimal);
}

OxGpu::SamplerOptions samplerOptions(const Texture& texture, const DeviceDecisions& decisions)
{
    // Settings 1 and 2 both select nearest; any other number, 0 included, selects linear.
    const auto filter = [](uint32_t setting) {
        return setting == 1 || setting == 2 ? OxGpu::FilterMode::Nearest : OxGpu::FilterMode::Linear;
    };
    // Values 0 to 4 are cast straight across, so both enums must number these modes alike.
    // Anything higher falls back to Repeat rather than reaching the device as an invalid mode.
    const auto addressMode = [](Texture::AddressMode mode) {
        const uint32_t value = uint32_t(mode);
        return value <= 4 ? OxGpu::AddressMode(value) : OxGpu::AddressMode::Repeat;
    };
    OxGpu::SamplerOptions options;
    options.magFilter = filter(texture.magnificationFilter.get());
    options.minFilter = filter(texture.minificationFilter.get());
    options.mipmapFilter =
        texture.mipmapFilter.get() == 1 ? OxGpu::MipmapFilterMode::Nearest : OxGpu::MipmapFilterMode::Linear;
    options.addressModeU = addressMode(texture.addressModeU.get());
    options.addressModeV = addressMode(texture.addressModeV.get());
    options.addressModeW = addressMode(texture.addressModeW.get());
    options.lodMinClamp = 0.0f;
    // Far above any possible number of mip levels, so the clamp never hides one.
    options.lodMaxClamp = 2147483648.0f;
    // Anisotropy depends on the device decision alone, not on the texture. A maximum of 16 enables
    // it at 16, while 1 or less turns it off and passes 1.
    options.anisotropyEnabled = decisions.maxAnisotropy.value > 1.0f;
    options.maxAnisotropy = options.anisotropyEnabled ? decisions.maxAnisotropy.value : 1.0f;
    options.compareEnabled = false;
    options.compare = OxGpu::CompareOperation::Never;
    options.normalizedCoordinates = true;
    return options;
}

void createSampler(OxGpu::Device& device, const DeviceDecisions& decisions, const Texture& texture,
                   TextureResource& record)
{
    record.sampler = device.createSampler(samplerOptions(texture, decisions));
}

// Counts bytes per block, not per texel: a BC1 format gives 8, which covers 4 x 4 texels.
uint32_t bytesPerTexelBlock(Format format)
{
    return texelBlock(format).bytes;
}

// Levels are packed without padding between them. An 8 x 8 BC1 texture with 4 levels takes 32 + 8
// + 8 + 8 = 56 bytes, as even the 1 x 1 level fills a whole block. Zero levels give zero bytes, so
// callers raise the count to one first.
uint64_t textureLayerSize(const OxGpu::Extent3D& extent, uint32_t mipLevels, Format format)
{
    const TexelBlock block = texelBlock(format);
    uint64_t size = 0;
    for (uint32_t level = 0; level < mipLevels; ++level)
        size += levelSize(mipExtent(extent, level), block);
    return size;
}

// Gives one region per layer and level, with offsets that follow textureLayerSize. For RGBA8 at 8
// x 4 with 3 levels the levels take 128, 32 and 8 bytes, 168 per layer, so level 2 of layer 1
// starts at 168 + 128 + 32 = 328.
std::vector<OxGpu::BufferTextureCopyRegion>
textureCopyRegions(const OxGpu::Extent3D& extent, uint32_t mipLevels, uint32_t arrayLayers, Format format)
{
    const TexelBlock block = texelBlock(format);
    const uint64_t layerSize = textureLayerSize(extent, mipLevels, format);
    std::vector<OxGpu::BufferTextureCopyRegion> regions;
    regions.reserve(size_t(arrayLayers) * mipLevels);
    for (uint32_t layer = 0; layer < arrayLayers; ++layer) {
        uint64_t offset = layer * layerSize;
        for (uint32_t level = 0; level < mipLevels; ++level) {
            OxGpu::BufferTextureCopyRegion region;
            region.bufferOffset = offset;
            region.textureSubResource = {colorAspect, level, layer, 1};
            region.textureExtent = mipExtent(extent, level);
            regions.push_back(region);
            offset += levelSize(region.textureExtent, block);
        }
    }
    return regions;
}

// Looks the pair of layouts up and throws std::invalid_argument when it is not listed, even if
// both layouts are the same. It touches no GPU object, which lets uploadPixels call it just to
// test a pair.
OxGpu::TextureMemoryBarrierOptions layoutTransitionBarrier(OxGpu::Handle<OxGpu::Texture_t> texture,
                                                           Format format, TextureLayout oldLayout,
                                                           TextureLayout newLayout)
{
    struct Masks
    {
        TextureLayout from;
        TextureLayout to;
        uint64_t srcStages;
        uint64_t srcAccess;
        uint64_t dstStages;
        uint64_t dstAccess;
    };
    using L = TextureLayout;
    // Supporting another transition means adding a row here. Rows that start from Undefined have
    // no source access, because there are no earlier contents to preserve.
    static constexpr Masks table[] = {
        {L::Undefined, L::TransferDstOptimal, 0x1, 0, 0x1000, 0x1000},
        {L::Undefined, L::TransferSrcOptimal, 0x1, 0, 0x1000, 0x800},
        {L::Undefined, L::DepthStencilAttachmentOptimal, 0x1, 0, 0x100, 0x600},
        {L::Undefined, L::ColorAttachmentOptimal, 0x1, 0, 0x400, 0x180},
        {L::TransferSrcOptimal, L::ColorAttachmentOptimal, 0x1, 0, 0x400, 0x180},
        {L::Undefined, L::ShaderReadOnlyOptimal, 0x1, 0, 0x80, 0x20},
        {L::TransferDstOptimal, L::ShaderReadOnlyOptimal, 0x1000, 0x1000, 0x80, 0x20},
        {L::TransferDstOptimal, L::General, 0x1000, 0x1000, 0x1000, 0x8000},
        {L::ColorAttachmentOptimal, L::ShaderReadOnlyOptimal, 0x400, 0x100, 0x80, 0x20},
        {L::ShaderReadOnlyOptimal, L::TransferDstOptimal, 0x80, 0x20, 0x1000, 0x1000},
    };
    const auto entry = std::find_if(std::begin(table), std::end(table),
                                    [&](const Masks& m) { return m.from == oldLayout && m.to == newLayout; });
    if (entry == std::end(table))
        throw std::invalid_argument("unsupported layout transition!");

    // The aspect follows the image's format, whatever the layout: a depth image moved to
    // shader-read-only still transitions its depth (and stencil) aspects, never a colour one.
    uint32_t aspect = colorAspect;
    // Combined formats set both flags, since Vulkan by default expects depth and stencil to change
    // layout together. D24_UNORM_S8_UINT thus gets both aspects, D32_SFLOAT only depth and S8_UINT
    // only stencil.
    const bool hasDepth = format == Format::D16_UNORM || format == Format::X8_D24_UNORM_PACK32 ||
                          format == Format::D32_SFLOAT || format == Format::D16_UNORM_S8_UINT ||
                          format == Format::D24_UNORM_S8_UINT || format == Format::D32_SFLOAT_S8_UINT;
    const bool hasStencil = format == Format::S8_UINT || format == Format::D16_UNORM_S8_UINT ||
                            format == Format::D24_UNORM_S8_UINT || format == Format::D32_SFLOAT_S8_UINT;
    if (hasDepth || hasStencil) {
        aspect = (hasDepth ? uint32_t(OxGpu::TextureAspectFlagBits::DepthBit) : 0u) |
                 (hasStencil ? uint32_t(OxGpu::TextureAspectFlagBits::StencilBit) : 0u);
    }
    OxGpu::TextureMemoryBarrierOptions barrier;
    barrier.srcStages = entry->srcStages;
    barrier.srcMask = entry->srcAccess;
    barrier.dstStages = entry->dstStages;
    barrier.dstMask = entry->dstAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.texture = texture;
    barrier.range = {aspect, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF};
    return barrier;
}

// Only records: the transition takes effect once the caller submits the recorder, in order with
// the commands around it.
void recordLayoutTransition(OxGpu::CommandRecorder& recorder, OxGpu::Handle<OxGpu::Texture_t> texture,
                            Format format, TextureLayout oldLayout, TextureLayout newLayout)
{
    recorder.textureMemoryBarrier(layoutTransitionBarrier(texture, format, oldLayout, newLayout));
}

// The blocking counterpart for use outside a recording. An unsupported pair throws before anything
// is submitted.
void transitionTextureLayout(OxGpu::Device& device, OxGpu::Queue& queue,
                             OxGpu::Handle<OxGpu::Texture_t> texture, Format format, TextureLayout oldLayout,
                             TextureLayout newLayout)
{
    OxGpu::CommandRecorder recorder = recorderFor(device, queue);
    recordLayoutTransition(recorder, texture, format, oldLayout, newLayout);
    submitAndWait(queue, recorder);
}

// oldLayout must be the image's actual layout. The texture's present size is compared with the
// image's, which may differ because the image was fitted or because the texture has changed since.
void uploadTextureData(OxGpu::Device& device, OxGpu::Queue& queue, const Texture& texture,
                       TextureResource& record, TextureLayout oldLayout, TextureLayout newLayout)
{
    const OxGpu::Extent3D extent = textureExtent(texture);
    const uint32_t layers = atLeastOne(texture.arrayLayers.get());
    const uint32_t mips = atLeastOne(texture.mipLevels.get());
    const Format format = texture.format.get();
    const uint64_t size = layers * textureLayerSize(extent, mips, format);
    // An image made smaller than the picture, to fit the device, takes a scaled-down copy; any
    // other image is filled from the pixels as they are and must not need more of them.
    const OxGpu::TextureOptions& image = record.options;
    const bool fitted = image.extent != extent && downscalable(image) && image.extent.width <= extent.width &&
                        image.extent.height <= extent.height;
    // A fitted image is scaled from the full picture, so all of the picture's bytes must be there.
    // Otherwise the larger demand counts: if an RGBA8 texture now says 256 x 256 but its image is
    // 512 x 512, 1048576 bytes are needed rather than 262144, or the copy would read past the
    // pixels.
    const uint64_t needed =
        fitted ? size
               : std::max(size, image.arrayLayers * textureLayerSize(image.extent, image.mipLevels, format));

    const uint8_t* pixels = texture.data.get();
    if (!pixels || texture.dataSize.get() < needed) {
        OX_WARN(textureLogger(), "Lumora::Render::uploadTextureData",
                "Texture {} holds {} bytes of pixel data where {} are needed; nothing uploaded",
                texture.objectName, pixels ? texture.dataSize.get() : 0, needed);
        // A new image still has to get defined contents and a usable layout. One that was in use
        // keeps its old picture and is only moved if the layouts differ.
        if (oldLayout == TextureLayout::Undefined)
            initializeWithoutPixels(device, queue, record, newLayout);
        else if (oldLayout != newLayout)
            transitionTextureLayout(device, queue, record.texture.handle(), format, oldLayout, newLayout);
        return;
    }
    if (fitted) {
        const std::vector<uint8_t> smaller =
            downscaled(pixels, extent.width, extent.height, image.extent.width, image.extent.height);
        uploadPixels(device, queue, record, smaller.data(), oldLayout, newLayout);
        return;
    }
    uploadPixels(device, queue, record, pixels, oldLayout, newLayout);
}

// Writes the same bytes at offset 0 and again at each extra offset: 64 bytes with extras 256 and
// 512 fill 0 to 63, 256 to 319 and 512 to 575. The destination must reach past the last copy and
// allow transfer writes. If staging fails, it stays unchanged and the caller is not told.
void uploadBufferSync(OxGpu::Device& device, OxGpu::Queue& queue, OxGpu::Handle<OxGpu::Buffer_t> destination,
                      const void* data, uint64_t size, const std::vector<uint64_t>& extraOffsets)
{
    OxGpu::Buffer staging = stagedCopy(device, "buffer upload", data, size);
    if (!staging.isValid())
        return;

    OxGpu::CommandRecorder recorder = recorderFor(device, queue);
    recorder.copyBuffer({staging.handle(), 0, destination, 0, size});
    for (uint64_t offset : extraOffsets)
        recorder.copyBuffer({staging.handle(), 0, destination, offset, size});
    submitAndWait(queue, recorder);
}

// Null data or a size of zero gives a buffer with undefined contents. With data, options must
// include the transfer destination usage and a size that covers every extra offset plus size,
// because the bytes arrive by GPU copy.
OxGpu::Buffer createBuffer(OxGpu::Device& device, OxGpu::Queue& queue, const void* data, uint64_t size,
                           const OxGpu::BufferOptions& options, const std::vector<uint64_t>& extraOffsets)
{
    OxGpu::Buffer buffer = device.createBuffer(options);
    if (data && size != 0)
        uploadBufferSync(device, queue, buffer.handle(), data, size, extraOffsets);
    return buffer;
}

OxGpu::Buffer createUniformBuffer(OxGpu::Device& device, OxGpu::Queue& queue, const void* data, uint64_t size)
{
    OxGpu::BufferOptions options;
    options.size = size;
    options.usage = OxGpu::BufferUsageFlagBits::UniformBufferBit | OxGpu::BufferUsageFlagBits::TransferDstBit;
    options.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    options.sharingMode = OxGpu::SharingMode::Exclusive;
    return createBuffer(device, queue, data, size, options);
}

// Unlike uploadBufferSync this neither submits nor waits, so the destination must stay alive until
// the recorded commands have run. If the staging context yields no valid buffer, nothing is
// recorded.
void recordBufferUpload(OxGpu::CommandRecorder& recorder, StagingContext& stagingContext,
                        OxGpu::Handle<OxGpu::Buffer_t> destination, const void* data, uint64_t size,
                        const std::vector<uint64_t>& extraOffsets)
{
    const StagingContext::StagedData staged = stagingContext.allocate(data, size);
    if (!staged.buffer.isValid())
        return;
    // The source offset comes from the staging context, as the bytes need not start at the
    // beginning of its buffer.
    recorder.copyBuffer({staged.buffer, staged.offset, destination, 0, size});
    for (uint64_t offset : extraOffsets)
        recorder.copyBuffer({staged.buffer, staged.offset, destination, offset, size});
}

// A path that is missing and one that names no file both throw std::system_error carrying the
// path, so callers never receive an empty result for a wrong name.
std::vector<uint32_t> embeddedShaderCode(const std::string& path)
{
    const EmbeddedFilesystem::Entry* entry = embeddedResource(EmbeddedFilesystem::shaders(), path);
    const EmbeddedFilesystem::File* file = entry ? entry->file() : nullptr;
    if (!file)
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), path);
    // Only whole 32-bit words are kept: 1027 bytes give 256 words and the last 3 are dropped. The
    // bytes are copied rather than cast because embedded data need not be aligned for uint32_t.
    std::vector<uint32_t> words(file->size() / sizeof(uint32_t));
    std::memcpy(words.data(), file->begin, words.size() * sizeof(uint32_t));
    return words;
}

// Reports what was requested when the device was made, which can be less than the adapter
// supports. Without a resource manager or a device record the result is a default-constructed set.
OxGpu::AdapterFeatures enabledFeatures(OxGpu::Device& device)
{
    OxGpu::VulkanResourceManager* manager = device.resourceManager();
    const OxGpu::VulkanDevice* record = manager ? manager->getDevice(device.handle()) : nullptr;
    return record ? record->requestedFeatures : OxGpu::AdapterFeatures{};
}

// Vulkan permits widths other than 1 only with the wideLines feature enabled, so without it a
// requested 3 becomes 1.
float drawableLineWidth(float requested, const OxGpu::AdapterFeatures& enabled)
{
    return enabled.wideLines ? requested : 1.0f;
}

// Searches the entity itself first and then its ancestors, so an entity without a transform takes
// the nearest one above it. The result is null for a null entity or when no ancestor has one.
Transform* transformComponent(const Entity* entity)
{
    for (const Entity* e = entity; e; e = e->parentEntity()) {
        if (Transform* transform = e->component<Transform>())
            return transform;
    }
    return nullptr;
}

} // namespace Lumora::Render
