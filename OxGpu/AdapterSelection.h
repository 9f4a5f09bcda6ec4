#pragma once

#include <OxGpu/Enums.h>

#include <cstddef>
#include <optional>
#include <span>

namespace OxGpu {

// The position of the adapter to use among adapters of the given types, in enumeration order.
// Default asks for the first discrete GPU, else the first integrated one; when neither exists it
// falls back, with a warning, to a virtual GPU and then to a CPU implementation (a machine
// without a GPU, such as one running lavapipe, could run nothing otherwise). Any other request
// takes the first adapter of exactly that type.
std::optional<std::size_t> selectAdapterIndex(std::span<const AdapterDeviceType> adapterTypes,
                                              AdapterDeviceType requested);

} // namespace OxGpu
