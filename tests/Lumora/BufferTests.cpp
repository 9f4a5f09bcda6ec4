/*
 * Checks how the properties of a Buffer act on one another: data can raise the size, memory usage
 * and usage together decide `hostVisible`, and some writes emit `changed` while others stay
 * silent. The preset buffers add usages that are fixed by their type and cannot be written. A
 * ChangeCounter is attached just before the writes that matter, and a LogCapture catches the
 * warning about mappers.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/PresetBuffer.h>

#include "LogCapture.h"

#include <bindings/Binding.h>
#include <bindings/ReadOnlyProperty.h>

#include <gtest/gtest.h>

using namespace Lumora;
using OxGpu::MemoryUsage;

namespace {

// Counts `changed` of one buffer.
struct ChangeCounter {
    // The connection captures `this`, so the counter must stay in place, uncopied, for as long as
    // the buffer can still change.
    explicit ChangeCounter(Buffer& buffer)
    {
        buffer.changed.connect([this, &buffer](Buffer* b) {
            EXPECT_EQ(b, &buffer);
            ++count;
        });
    }
    int count = 0;
};

TEST(Buffer, NewBufferIsEmpty)
{
    Buffer buffer;
    EXPECT_EQ(buffer.memoryUsage.get(), MemoryUsage::Unknown);
    EXPECT_EQ(buffer.usage.get(), 0u);
    EXPECT_EQ(buffer.size.get(), 0u);
    EXPECT_FALSE(buffer.hostVisible.get());
    EXPECT_TRUE(buffer.data.get().empty());
    // The default mapper holds no function, so `map` has to be tested before it is called.
    EXPECT_FALSE(buffer.mapper.get().map);
    EXPECT_FALSE(buffer.exportable.get());
}

TEST(Buffer, SizeGrowsWithDataAndNeverShrinks)
{
    Buffer buffer;
    ChangeCounter changes(buffer);

    buffer.data.set(OxUtils::ByteArray(100, 7));
    EXPECT_EQ(buffer.size.get(), 100u);
    EXPECT_EQ(changes.count, 2); // once for the size, once for the data

    buffer.data.set(OxUtils::ByteArray(40, 1));
    // The 40 bytes fit into the 100, so only the data changes. Afterwards `size` is larger than
    // the data and must not be used as the number of valid bytes.
    EXPECT_EQ(buffer.size.get(), 100u);
    EXPECT_EQ(changes.count, 3);
}

TEST(Buffer, LargerSizeSetFirstIsKept)
{
    Buffer buffer;
    // Reserves room ahead of the data: 100 bytes need less than 256, so the data write leaves the
    // size alone.
    buffer.size.set(256);
    buffer.data.set(OxUtils::ByteArray(100));
    EXPECT_EQ(buffer.size.get(), 256u);
}

TEST(Buffer, ConstructedFromBytesTakesTheirSize)
{
    Buffer buffer(OxUtils::ByteArray{ 1, 2, 3 });
    EXPECT_EQ(buffer.size.get(), 3u);
    EXPECT_EQ(buffer.data.get(), (OxUtils::ByteArray{ 1, 2, 3 }));
}

TEST(Buffer, GrowingABoundSizeThrowsOutOfTheDataWrite)
{
    OxBindings::Property<uint64_t> source{ 8 };
    Buffer buffer;
    buffer.size = OxBindings::makeBinding(source);
    // 16 bytes need more than the bound 8, so the data write tries to raise `size`. A bound
    // property refuses writes, and the exception passes through to the caller.
    EXPECT_THROW(buffer.data.set(OxUtils::ByteArray(16)), OxBindings::ReadOnlyProperty);
    EXPECT_EQ(buffer.size.get(), 8u);
}

struct HostAccessCase {
    MemoryUsage memoryUsage;
    OxGpu::Flags usage;
    bool hostVisible;
};

class BufferHostAccess : public ::testing::TestWithParam<HostAccessCase>
{
};

// Checks the static function and the property side by side, so the two cannot drift apart.
TEST_P(BufferHostAccess, FollowsMemoryUsageAndTransferBits)
{
    const HostAccessCase& c = GetParam();
    EXPECT_EQ(Buffer::isHostAccessible(c.memoryUsage, c.usage), c.hostVisible);
    Buffer buffer;
    buffer.memoryUsage.set(c.memoryUsage);
    buffer.usage.set(c.usage);
    EXPECT_EQ(buffer.hostVisible.get(), c.hostVisible);
}

// A true case needs bit 1 or bit 2 in the usage: 0x91 = 128 + 16 + 1 has one, 128 alone has none.
// GpuOnly and Unknown memory stay false even with such a bit set.
INSTANTIATE_TEST_SUITE_P(Buffer, BufferHostAccess,
                         ::testing::Values(HostAccessCase{ MemoryUsage::CpuToGpu, 2, true },
                                           HostAccessCase{ MemoryUsage::CpuToGpu, 128, false },
                                           HostAccessCase{ MemoryUsage::CpuOnly, 1, true },
                                           HostAccessCase{ MemoryUsage::GpuToCpu, 0x91, true },
                                           HostAccessCase{ MemoryUsage::GpuOnly, 3, false },
                                           HostAccessCase{ MemoryUsage::Unknown, 2, false }));

TEST(Buffer, HostVisibleIsReadOnly)
{
    Buffer buffer;
    // The value is derived from the memory usage and the usage, so those two are the way to change
    // it.
    EXPECT_THROW(buffer.hostVisible.set(true), OxBindings::ReadOnlyProperty);
    EXPECT_FALSE(buffer.hostVisible.get());
}

TEST(Buffer, WhichPropertiesAnnounceAChange)
{
    Buffer buffer;
    ChangeCounter changes(buffer);
    buffer.memoryUsage.set(MemoryUsage::CpuToGpu);
    EXPECT_EQ(changes.count, 1);
    buffer.usage.set(2); // also turns hostVisible on, which announces nothing of its own
    EXPECT_EQ(changes.count, 2);
    buffer.exportable.set(true);
    EXPECT_EQ(changes.count, 3);
    // A new handle is not announced, so a listener on `changed` never learns of it.
    buffer.externalMemoryHandle.set(OxGpu::MemoryHandle{ {}, 64, 0 });
    EXPECT_EQ(changes.count, 3);
    buffer.exportable.set(true);
    EXPECT_EQ(changes.count, 3);
}

TEST(Buffer, MapperOnAHostVisibleBufferIsQuiet)
{
    LogCapture log(true);
    Buffer buffer;
    buffer.memoryUsage.set(MemoryUsage::CpuToGpu);
    buffer.usage.set(2);
    // Attached after the setup, so that only the mapper's own change is counted.
    ChangeCounter changes(buffer);
    int calls = 0;
    buffer.mapper.set(Buffer::Mapper{ [&calls](void*) { ++calls; } });
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(log.text().empty()) << log.text();
    // The buffer merely stores the function; this is the first call it gets.
    buffer.mapper.get().map(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(PresetBuffer, VertexPresetReportsItsUsageAndIsReadOnly)
{
    PresetBuffer<1, 2, 128> buffer;
    EXPECT_EQ(buffer.memoryUsage.get(), MemoryUsage::GpuOnly);
    // The usage joins the last two template arguments: 2 | 128 = 130. Bit 2 alone does not make
    // the buffer host visible, because its memory is GpuOnly.
    EXPECT_EQ(buffer.usage.get(), 130u);
    EXPECT_FALSE(buffer.hostVisible.get());
    EXPECT_THROW(buffer.usage.set(2), OxBindings::ReadOnlyProperty);
    EXPECT_THROW(buffer.memoryUsage.set(MemoryUsage::CpuToGpu), OxBindings::ReadOnlyProperty);
    EXPECT_EQ(buffer.usage.get(), 130u);
}

TEST(PresetBuffer, InstancesAndBytes)
{
    UniformPresetBuffer uniform;
    // Both presets carry bit 2 plus one of their own: 18 = 2 + 16 and 66 = 2 + 64.
    EXPECT_EQ(uniform.usage.get(), 18u);
    IndexPresetBuffer index(OxUtils::ByteArray(12));
    EXPECT_EQ(index.usage.get(), 66u);
    EXPECT_EQ(index.memoryUsage.get(), MemoryUsage::GpuOnly);
    EXPECT_EQ(index.size.get(), 12u);
}

TEST(PresetBuffer, MapperWarnsOncePerChangeAndIsKept)
{
    LogCapture log(true);
    VertexPresetBuffer buffer;
    ChangeCounter changes(buffer);
    buffer.mapper.set(Buffer::Mapper{ [](void*) {} });
    EXPECT_EQ(log.text(), "warning: Setting Mapper should only be done on a host visible buffer\n");
    EXPECT_TRUE(buffer.mapper.get().map);
    EXPECT_EQ(changes.count, 1);

    log.clear();
    // Another function counts as a change even if it does the same, so the warning comes again.
    buffer.mapper.set(Buffer::Mapper{ [](void*) {} });
    EXPECT_EQ(log.text(), "warning: Setting Mapper should only be done on a host visible buffer\n");
    EXPECT_EQ(changes.count, 2);

    // Empty over empty is no change.
    log.clear();
    // The first call removes the stored function, which is the third change; the second finds
    // nothing to remove.
    buffer.mapper.set({});
    buffer.mapper.set({});
    EXPECT_EQ(changes.count, 3);
}

TEST(Buffer, AboutToBeDestroyedComesWhilePropertiesAreAlive)
{
    auto buffer = std::make_unique<Buffer>(OxUtils::ByteArray(5, 9));
    // reset() clears the unique_ptr before it deletes the buffer, so the handler needs this copy
    // to compare with.
    Buffer* raw = buffer.get();
    uint64_t sizeSeen = 0;
    OxUtils::ByteArray dataSeen;
    int destroyedProperties = 0;
    buffer->data.destroyed().connect([&destroyedProperties] { ++destroyedProperties; });
    buffer->aboutToBeDestroyed.connect([&](Buffer* b) {
        EXPECT_EQ(b, raw);
        // The signal has to come before any property is torn down, otherwise the reads below would
        // touch dead members. The values are copied because they do not survive the handler for
        // long.
        EXPECT_EQ(destroyedProperties, 0);
        sizeSeen = b->size.get();
        dataSeen = b->data.get();
    });
    buffer.reset();
    EXPECT_EQ(sizeSeen, 5u);
    EXPECT_EQ(dataSeen, OxUtils::ByteArray(5, 9));
    EXPECT_EQ(destroyedProperties, 1);
}

} // namespace
