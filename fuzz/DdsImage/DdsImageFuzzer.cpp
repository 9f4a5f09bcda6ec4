#include <Lumora/gui/DdsImage.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Any input must decode or be refused without reading outside it; a decoded image must hold
// exactly the bytes its shape says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto image = Lumora::DdsImage::decode(std::span(reinterpret_cast<const std::byte*>(data), size));
    if (!image)
        return 0;
    std::size_t expected = 0;
    for (uint32_t level = 0; level < image->levels(); ++level)
        expected += image->levelSize(level);
    expected *= std::size_t(image->layers()) * image->faces();
    if (expected != image->size() || image->size() > size)
        __builtin_trap();
    volatile std::byte sink{};
    for (std::size_t i = 0; i < image->size(); i += 4096)
        sink = image->data()[i];
    (void)sink;
    return 0;
}
