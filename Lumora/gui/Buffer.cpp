/*
 * Keeps a buffer description consistent and reports its edits. Property writes pass through
 * connections made in the constructor, which end in `changed`; writes of `data` may first enlarge
 * `size`, and host visibility follows from memory usage and usage flags.
 */
#include <Lumora/gui/Buffer.h>

#include <OxUtils/Logging.h>
#include <bindings/Binding.h>

namespace Lumora {

Buffer::Buffer()
{
    hostVisible = OxBindings::makeBinding(OxBindings::makeOperatorNode(&Buffer::isHostAccessible, memoryUsage, usage));

    const auto emitChanged = [this](const auto&) { changed.emit(this); };
    memoryUsage.valueChanged().connect(emitChanged);
    usage.valueChanged().connect(emitChanged);
    size.valueChanged().connect(emitChanged);
    data.valueChanged().connect([this](const OxUtils::ByteArray& bytes) { onDataChanged(bytes); });
    mapper.valueChanged().connect([this](const Mapper&) { onMapperChanged(); });
    exportable.valueChanged().connect(emitChanged);
}

Buffer::Buffer(OxUtils::ByteArray initialData) : Buffer()
{
    // Set after the delegated constructor has connected the handlers, so `size` grows to fit the
    // initial bytes.
    data.set(std::move(initialData));
}

Buffer::~Buffer()
{
    aboutToBeDestroyed.emit(this);
}

bool Buffer::isHostAccessible(OxGpu::MemoryUsage memoryUsage, OxGpu::Flags usage)
{
    const bool hostMemory = memoryUsage == OxGpu::MemoryUsage::CpuOnly || memoryUsage == OxGpu::MemoryUsage::CpuToGpu ||
                            memoryUsage == OxGpu::MemoryUsage::GpuToCpu;
    const OxGpu::Flags transfer = OxGpu::BufferUsageFlagBits::TransferSrcBit | OxGpu::BufferUsageFlagBits::TransferDstBit;
    // Host memory alone is not enough: CpuToGpu without a transfer bit yields false.
    return hostMemory && (usage & transfer) != 0;
}

void Buffer::onDataChanged(const OxUtils::ByteArray& bytes)
{
    // With size 100, 64 bytes leave it at 100 and 256 bytes raise it to 256. Raising it emits
    // `changed` through the size connection too, before the emission below.
    if (size.get() < bytes.size())
        size.set(bytes.size());
    changed.emit(this);
}

void Buffer::onMapperChanged()
{
    // The render core calls mappers of host-visible buffers only; the mapper is kept regardless,
    // since the memory usage may still change.
    if (!hostVisible.get())
        OX_WARN(spdlog::default_logger(), "Lumora::Buffer::Buffer",
                "Setting Mapper should only be done on a host visible buffer");
    changed.emit(this);
}

} // namespace Lumora
