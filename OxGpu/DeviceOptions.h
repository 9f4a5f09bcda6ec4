#pragma once

#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OxGpu {

struct QueueRequest
{
    uint32_t queueTypeIndex{0};
    uint32_t count{1};
    std::vector<float> priorities{1.0f}; // at least count entries
};

struct DeviceOptions
{
    uint32_t apiVersion{0x402000};       // Vulkan 1.2.0
    std::vector<std::string> extensions; // wanted besides the default list
    std::vector<QueueRequest> queues;    // empty: one queue of queue type 0
    AdapterFeatures requestedFeatures;
    std::vector<Handle<Adapter_t>> adapters; // device-group members, used from two on
};

} // namespace OxGpu
