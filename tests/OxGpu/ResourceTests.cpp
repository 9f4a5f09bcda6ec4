/*
 * Creates, maps, names and releases buffers, textures, views, samplers and optional objects on a
 * live device. Wrappers such as Buffer own a handle, while the manager keeps the record behind it;
 * tests act on the wrapper and then look at the record, where a null lookup means the resource is
 * gone. A refused creation shows as an invalid wrapper together with a logged error. Tests tied to
 * an optional feature skip themselves, some when it is missing and some when it is present. A
 * second fixture covers memory that is created for export.
 */
#include <OxGpu/AccelerationStructure.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/Sampler.h>
#include <OxGpu/ShaderModule.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>
#include <OxGpu/YCbCrConversion.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace OxGpu;

// The Vulkan naming callback has no user data argument, so the names are collected in a static.
// They outlive a single test and have to be cleared before use.
std::vector<std::string>& recordedNames()
{
    static std::vector<std::string> names;
    return names;
}

// Has the signature of vkSetDebugUtilsObjectNameEXT, so it can stand in for the device's function
// pointer. The name is copied into a string, since the caller's pointer need not stay valid after
// the call.
VKAPI_ATTR VkResult VKAPI_CALL recordName(VkDevice, const VkDebugUtilsObjectNameInfoEXT* info)
{
    recordedNames().emplace_back(info->pObjectName);
    return VK_SUCCESS;
}

class GpuResources : public OxGpuTest::GpuTest
{
protected:
    // CpuToGpu memory is what lets the tests call map() on these buffers.
    BufferOptions hostBuffer(uint64_t size, Flags usage = Flags(BufferUsageFlagBits::UniformBufferBit))
    {
        BufferOptions options;
        options.size = size;
        options.usage = usage;
        options.memoryUsage = MemoryUsage::CpuToGpu;
        return options;
    }

    // The default 16 by 8 size is not square, so the cube test has to pass its own.
    TextureOptions texture2D(Format format, Flags usage, uint32_t width = 16, uint32_t height = 8)
    {
        TextureOptions options;
        options.type = TextureType::TextureType2D;
        options.format = format;
        options.extent = {width, height, 1};
        options.usage = usage;
        options.memoryUsage = MemoryUsage::GpuOnly;
        return options;
    }
};

TEST_F(GpuResources, InitialDataIsCopiedAndTheBufferLeftUnmapped)
{
    std::array<uint8_t, 64> data;
    // Fills the array with 3, 4 and so on up to 66. No byte is zero and no two are equal, so
    // memory that was never written, or was written at a wrong offset, would not compare equal.
    std::iota(data.begin(), data.end(), uint8_t(3));
    Buffer buffer = device().createBuffer(hostBuffer(data.size()), data.data());
    ASSERT_TRUE(buffer.isValid());
    // Copying the initial data needs a mapping, which creation has to release again: the caller
    // starts with an unmapped buffer.
    EXPECT_EQ(manager().getBuffer(buffer)->mapped, nullptr);

    const void* mapped = buffer.map();
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, data.data(), data.size()), 0);
}

TEST_F(GpuResources, MappingTwiceGivesOnePointerAndUnmapIsIdempotent)
{
    Buffer buffer = device().createBuffer(hostBuffer(256));
    buffer.unmap(); // nothing mapped: nothing happens
    void* first = buffer.map();
    ASSERT_NE(first, nullptr);
    // The second call returns the stored pointer and does not add a mapping. Were mappings
    // counted, the single unmap() below would leave the memory mapped.
    EXPECT_EQ(buffer.map(), first);
    EXPECT_EQ(manager().getBuffer(buffer)->mapped, first);
    buffer.unmap();
    EXPECT_EQ(manager().getBuffer(buffer)->mapped, nullptr) << "one map, so one unmap releases it";
    // Nothing is mapped any more, so this call must do nothing rather than release a mapping
    // twice.
    buffer.unmap();
}

TEST_F(GpuResources, AMovedMappingStaysWithTheDestination)
{
    Buffer source = device().createBuffer(hostBuffer(128));
    void* mapped = source.map();
    ASSERT_NE(mapped, nullptr);
    // Saved before the move, so that the record can still be looked up without going through
    // either wrapper.
    const Handle<Buffer_t> handle = source.handle();

    Buffer destination = std::move(source);
    // Assigning over the moved-from wrapper releases whatever it still owns. If the move had left
    // the handle behind, the buffer would be destroyed here while destination still uses it.
    source = Buffer{};
    ASSERT_NE(manager().getBuffer(handle), nullptr);
    EXPECT_EQ(manager().getBuffer(handle)->mapped, mapped);
    EXPECT_EQ(destination.map(), mapped);
    EXPECT_EQ(source.map(), nullptr);

    // The destination is the sole owner, so emptying it destroys the buffer, and the saved handle
    // no longer finds a record.
    destination = Buffer{};
    EXPECT_EQ(manager().getBuffer(handle), nullptr);
}

TEST_F(GpuResources, EmptyBufferAndZeroExtentTextureAreRefused)
{
    OxGpuTest::LogCapture log;
    // Vulkan does not allow a buffer of size 0. Creation logs the error and gives an invalid
    // wrapper, on which map() returns null.
    Buffer buffer = device().createBuffer(hostBuffer(0));
    EXPECT_FALSE(buffer.isValid());
    EXPECT_EQ(buffer.map(), nullptr);
    EXPECT_TRUE(log.contains("error: Error when creating buffer: INITIALIZATION FAILED"));

    // Width 0 with height 8: one zero dimension is enough for the refusal.
    Texture texture = device().createTexture(texture2D(Format::R8G8B8A8_UNORM, 0x4, 0, 8));
    EXPECT_FALSE(texture.isValid());
    EXPECT_TRUE(log.contains("error: Error when creating image: INITIALIZATION FAILED"));

    ShaderModule module = device().createShaderModule({});
    EXPECT_FALSE(module.isValid());
    EXPECT_TRUE(log.contains("error: Error when creating shader module: INITIALIZATION FAILED"));
}

TEST_F(GpuResources, DeviceAddressOnlyWithTheUsageBit)
{
    if (!adapter()->features().bufferDeviceAddress)
        GTEST_SKIP() << "the adapter has no buffer device address";
    Buffer addressed = device().createBuffer(hostBuffer(
        64, Flags(BufferUsageFlagBits::StorageBufferBit | BufferUsageFlagBits::ShaderDeviceAddressBit)));
    // Vulkan permits an address query only for buffers created with the device address usage. For
    // this one the result must be 0, without such a query.
    Buffer plain = device().createBuffer(hostBuffer(64, Flags(BufferUsageFlagBits::StorageBufferBit)));
    EXPECT_NE(addressed.bufferDeviceAddress(), 0u);
    EXPECT_EQ(plain.bufferDeviceAddress(), 0u);
}

TEST_F(GpuResources, ViewsDeriveTheirAspectAndFormat)
{
    Texture depth = device().createTexture(
        texture2D(Format::D32_SFLOAT,
                  Flags(TextureUsageFlagBits::DepthStencilAttachmentBit | TextureUsageFlagBits::SampledBit)));
    Texture color =
        device().createTexture(texture2D(Format::R8G8B8A8_UNORM, Flags(TextureUsageFlagBits::SampledBit)));
    ASSERT_TRUE(depth.isValid());
    ASSERT_TRUE(color.isValid());
    // A colour aspect on the depth image (or the reverse) would be a validation error.
    TextureView depthView = depth.createView();
    // Neither view is given a format or an aspect, so both have to come from the texture: depth
    // for D32_SFLOAT and colour for R8G8B8A8_UNORM.
    TextureView colorView = color.createView();
    EXPECT_TRUE(depthView.isValid());
    EXPECT_TRUE(colorView.isValid());
    EXPECT_EQ(manager().formatFromTextureView(depthView), Format::D32_SFLOAT);
    EXPECT_EQ(manager().formatFromTextureView(colorView), Format::R8G8B8A8_UNORM);

    // The handle is copied first because releasing the view empties the wrapper. Looking up the
    // format of a released view must give UNDEFINED instead of failing.
    const auto viewHandle = colorView.handle();
    colorView = TextureView{};
    EXPECT_EQ(manager().formatFromTextureView(viewHandle), Format::UNDEFINED);
}

TEST_F(GpuResources, CubeTexturesAreCubeCompatible)
{
    // Cube faces have to be square, hence 8 by 8, and a cube needs one array layer per face, hence
    // the 6 below.
    TextureOptions options = texture2D(Format::R8G8B8A8_UNORM, Flags(TextureUsageFlagBits::SampledBit), 8, 8);
    options.type = TextureType::TextureTypeCube;
    options.arrayLayers = 6;
    Texture cube = device().createTexture(options);
    ASSERT_TRUE(cube.isValid());
    TextureViewOptions viewOptions;
    viewOptions.viewType = ViewType::ViewTypeCube;
    TextureView view = cube.createView(viewOptions); // invalid without the cube-compatible flag
    EXPECT_TRUE(view.isValid());
}

TEST_F(GpuResources, LabelsAreCopiedBeforeNaming)
{
    VulkanDevice* record = manager().getDevice(deviceHandle());
    // Replacing the function pointer in the device record sends the names to the list above
    // instead of the driver.
    record->vkSetDebugUtilsObjectNameEXT = &recordName;
    recordedNames().clear();

    const std::string storage = "buffer-and-more";
    BufferOptions options = hostBuffer(16);
    // This view covers the 6 characters of "buffer" and has no terminator after them. Vulkan
    // expects a null-terminated name, so passing the view's pointer on directly would record
    // "buffer-and-more".
    options.label = std::string_view(storage).substr(0, 6);
    Buffer named = device().createBuffer(options);
    // An empty label must cause no naming call, which is why the list below holds one name for two
    // buffers.
    options.label = {};
    Buffer unnamed = device().createBuffer(options);
    EXPECT_EQ(recordedNames(), std::vector<std::string>{"buffer"});

    // With a null function pointer, creation has to skip the naming even though a label is set.
    // The buffer is still valid and the count stays at 1.
    record->vkSetDebugUtilsObjectNameEXT = nullptr; // as on a device without debug utils
    options.label = "sampler";
    Buffer notNamed = device().createBuffer(options);
    EXPECT_EQ(recordedNames().size(), 1u);
    EXPECT_TRUE(notNamed.isValid());
}

TEST_F(GpuResources, SamplerWithDefaultsIsValid)
{
    Sampler sampler = device().createSampler();
    EXPECT_TRUE(sampler.isValid());
    SamplerOptions options;
    options.magFilter = FilterMode::Linear;
    options.lodMaxClamp = 4.0f;
    options.addressModeU = AddressMode::ClampToEdge;
    EXPECT_TRUE(device().createSampler(options).isValid());
}

TEST_F(GpuResources, YCbCrConversionWithoutTheFeatureGivesANullHandle)
{
    // Skips when the feature is present, the reverse of the usual check, because the test is about
    // the refusal.
    if (adapter()->features().samplerYcbcrConversion)
        GTEST_SKIP() << "the adapter has sampler YCbCr conversion";
    OxGpuTest::LogCapture log;
    YCbCrConversionOptions options;
    options.format = Format::G8_B8R8_2PLANE_420_UNORM;
    YCbCrConversion conversion = device().createYCbCrConversion(options);
    EXPECT_FALSE(conversion.isValid());
    EXPECT_TRUE(log.contains("error: Error when creating sampler Ycbcr conversion"));

    // A sampler naming the null conversion is a plain sampler.
    SamplerOptions samplerOptions;
    // The failed conversion left a null handle. Sampler creation has to treat it as no conversion
    // at all, so callers may pass the handle on unchecked.
    samplerOptions.yCbCrConversion = conversion.handle();
    EXPECT_TRUE(device().createSampler(samplerOptions).isValid());
}

TEST_F(GpuResources, AccelerationStructureWithoutTheFeatureGivesANullHandle)
{
    if (adapter()->features().accelerationStructure)
        GTEST_SKIP() << "the adapter has acceleration structures";
    OxGpuTest::LogCapture log;
    AccelerationStructureOptions options;
    // With one geometry in the list, the request is not empty when it is refused.
    options.geometries.push_back({AccelerationStructureGeometryAabbsData{}, 1});
    EXPECT_FALSE(device().createAccelerationStructure(options).isValid());
    EXPECT_TRUE(log.contains("error: Error when creating acceleration structure"));
}

TEST_F(GpuResources, TextureMapsAndReportsItsLayout)
{
    TextureOptions options =
        texture2D(Format::R8G8B8A8_UNORM, Flags(TextureUsageFlagBits::TransferSrcBit), 16, 4);
    // Only linear tiling gives texels a row-by-row layout that the host can address, and Vulkan
    // ties the plain subresource layout query to it. GpuToCpu memory makes the texture mappable.
    options.tiling = TextureTiling::Linear;
    options.memoryUsage = MemoryUsage::GpuToCpu;
    options.initialLayout = TextureLayout::Preinitialized;
    Texture texture = device().createTexture(options);
    ASSERT_TRUE(texture.isValid());
    void* mapped = texture.map();
    EXPECT_NE(mapped, nullptr);
    EXPECT_EQ(texture.map(), mapped);
    const SubresourceLayout layout =
        texture.getSubresourceLayout({Flags(TextureAspectFlagBits::ColorBit), 0, 0});
    // A row holds 16 texels of 4 bytes, so at least 64 bytes. Drivers may pad rows, so the pitch
    // is only bounded from below, and the size is checked against 4 rows of the real pitch.
    EXPECT_GE(layout.rowPitch, 16u * 4u);
    EXPECT_GE(layout.size, layout.rowPitch * 4u);
}

TEST_F(GpuResources, SwapchainLikeTextureRecordsReleaseOnlyTheirSlot)
{
    VulkanTexture record; // no allocation and no allocator, as for a swapchain image
    record.format = Format::B8G8R8A8_UNORM;
    const Handle<Texture_t> handle = manager().insertTexture(std::move(record));
    {
        // The wrapper takes over the handle, and leaving the scope releases it. The record has no
        // allocation to free, so only its slot in the manager may be given up.
        Texture wrapper(&manager(), deviceHandle(), handle);
        EXPECT_NE(manager().getTexture(handle), nullptr);
    }
    EXPECT_EQ(manager().getTexture(handle), nullptr);
}

} // namespace

namespace {

using namespace OxGpu;

class GpuExternalMemory : public OxGpuTest::GpuTest
{
protected:
    // Setting externalMemoryHandleType is what asks for exportable memory; the rest is a plain
    // 256-byte device-local buffer.
    BufferOptions externalBuffer(Flags handleType)
    {
        BufferOptions options;
        options.size = 256;
        options.usage = Flags(BufferUsageFlagBits::TransferSrcBit);
        options.memoryUsage = MemoryUsage::GpuOnly;
        options.externalMemoryHandleType = handleType;
        return options;
    }
};

TEST_F(GpuExternalMemory, UnexportableHandleTypesAreRefused)
{
    OxGpuTest::LogCapture log;
    Buffer buffer =
        device().createBuffer(externalBuffer(Flags(ExternalMemoryHandleTypeFlagBits::OpaqueWin32)));
    EXPECT_FALSE(buffer.isValid());
    // The message prints the handle type mask in hexadecimal, where OpaqueWin32 is 0x2. The
    // texture below meets the same refusal, with the prefix for images.
    EXPECT_TRUE(log.contains(
        "error: Error when creating buffer: external memory handle type 0x2 cannot be exported"));

    TextureOptions options;
    options.format = Format::R8G8B8A8_UNORM;
    options.extent = {4, 4, 1};
    options.usage = Flags(TextureUsageFlagBits::SampledBit);
    options.memoryUsage = MemoryUsage::GpuOnly;
    options.externalMemoryHandleType = Flags(ExternalMemoryHandleTypeFlagBits::OpaqueWin32);
    EXPECT_FALSE(device().createTexture(options).isValid());
    EXPECT_TRUE(
        log.contains("error: Error when creating image: external memory handle type 0x2 cannot be exported"));
}

TEST_F(GpuExternalMemory, ExportableBuffersShareOneAllocatorPerHandleType)
{
    const Flags fd = Flags(ExternalMemoryHandleTypeFlagBits::OpaqueFD);
    Buffer first = device().createBuffer(externalBuffer(fd));
    // Support is found out by trying: if the first buffer cannot be created, the test is skipped
    // rather than failed.
    if (!first.isValid())
        GTEST_SKIP() << "the device cannot export opaque file descriptors";
    Buffer second = device().createBuffer(externalBuffer(fd));
    ASSERT_TRUE(second.isValid());
    const VulkanDevice* record = manager().getDevice(deviceHandle());
    // Both buffers ask for the same handle type, so the second has to reuse the allocator made for
    // the first: one entry, not two.
    ASSERT_EQ(record->externalAllocators.size(), 1u);
    EXPECT_EQ(record->externalAllocators.front().externalHandleTypes, fd);
    // The buffer's record names the allocator its memory came from, which is the one that must
    // later free it.
    EXPECT_EQ(manager().getBuffer(first)->allocator, record->externalAllocators.front().allocator.get());

    // Only Windows handles are exported; the size of the allocation is always reported.
    const MemoryHandle handle = first.externalMemoryHandle();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(handle.handle));
    // An allocation may be rounded up, so 256 is the least it can be.
    EXPECT_GE(handle.allocationSize, 256u);
}

} // namespace
