#pragma once

#include <OxFoundation/Object.h>
#include <OxGpu/Enums.h>
#include <OxGpu/MemoryHandle.h>
#include <OxUtils/ByteArray.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <cstdint>
#include <functional>

namespace Lumora {

// The scene-side description of one GPU buffer. It creates nothing on the GPU: the render core
// watches `changed` and `aboutToBeDestroyed` and keeps a real buffer in step with the properties.
class Buffer : public OxFoundation::Object
{
public:
    // Fills the current frame's half of a host-visible buffer each frame.
    struct Mapper {
        std::function<void(void* mappedBytes)> map;

        // Callables cannot be compared: two mappers are equal only when both are empty, so
        // every write of a real mapper is announced.
        bool operator==(const Mapper& other) const { return !map && !other.map; }
    };

    Buffer();
    explicit Buffer(OxUtils::ByteArray initialData);
    ~Buffer() override;

    // Memory usage 2, 3 or 4 (CPU only, CPU to GPU, GPU to CPU) with a transfer bit in `usage`.
    static bool isHostAccessible(OxGpu::MemoryUsage memoryUsage, OxGpu::Flags usage);

    OxBindings::Signal<Buffer*> changed;
    // Emitted first in the destructor, while every property can still be read.
    OxBindings::Signal<Buffer*> aboutToBeDestroyed;

    OxBindings::Property<OxGpu::MemoryUsage> memoryUsage;
    OxBindings::Property<OxGpu::Flags> usage; // OxGpu::BufferUsageFlagBits
    // Bound to isHostAccessible(memoryUsage, usage); read-only.
    OxBindings::Property<bool> hostVisible;
    // Grows with `data`, never shrinks with it.
    OxBindings::Property<uint64_t> size;
    OxBindings::Property<OxUtils::ByteArray> data;
    OxBindings::Property<Mapper> mapper;
    OxBindings::Property<bool> exportable;
    // Written by the render core after it created exportable memory for the buffer.
    OxBindings::Property<OxGpu::MemoryHandle> externalMemoryHandle;

private:
    void onDataChanged(const OxUtils::ByteArray& bytes);
    void onMapperChanged();
};

} // namespace Lumora
