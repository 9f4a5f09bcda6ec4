/*
 * Picks an adapter by device type alone. An explicit request is matched exactly and may yield
 * nothing, while the default walks a preference list and logs a warning only when it has to leave
 * real GPUs behind.
 */
#include <OxGpu/AdapterSelection.h>

#include <OxGpu/Logger.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <initializer_list>

namespace OxGpu {

namespace {

// The outer loop runs over the wanted types, so preference beats position. For adapters
// {integrated, discrete} and wanted {discrete, integrated} the result is 1, not 0.
std::optional<std::size_t> firstOf(std::span<const AdapterDeviceType> adapterTypes,
                                   std::initializer_list<AdapterDeviceType> wanted)
{
    for (AdapterDeviceType type : wanted) {
        auto it = std::find(adapterTypes.begin(), adapterTypes.end(), type);
        if (it != adapterTypes.end())
            return std::size_t(it - adapterTypes.begin());
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> selectAdapterIndex(std::span<const AdapterDeviceType> adapterTypes,
                                              AdapterDeviceType requested)
{
    if (requested != AdapterDeviceType::Default)
        return firstOf(adapterTypes, {requested});
    // This tests whether an index exists, not its value, so index 0 counts as found.
    if (auto index =
            firstOf(adapterTypes, {AdapterDeviceType::DiscreteGpu, AdapterDeviceType::IntegratedGpu}))
        return index;
    auto fallback = firstOf(adapterTypes, {AdapterDeviceType::VirtualGpu, AdapterDeviceType::Cpu});
    if (fallback) {
        OX_WARN(logger(), "OxGpu::Instance::selectAdapter",
                "No discrete or integrated GPU found, falling back to a {} adapter",
                adapterTypes[*fallback] == AdapterDeviceType::VirtualGpu ? "virtual GPU" : "CPU");
    }
    return fallback;
}

} // namespace OxGpu
