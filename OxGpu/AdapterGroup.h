/*
 * Lists the handles of adapters that are grouped together, without owning them.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <vector>

namespace OxGpu {

struct AdapterGroup
{
    std::vector<Handle<Adapter_t>> adapters;
    bool supportsSubsetAllocations{false};
};

} // namespace OxGpu
