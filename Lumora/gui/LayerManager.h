#pragma once

#include <OxFoundation/Object.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumora {

// Gives up to 32 layer names one bit each, so that entity layer masks can be built from names.
class LayerManager : public OxFoundation::Object
{
public:
    static constexpr size_t MaxLayers = 32;

    LayerManager();
    ~LayerManager() override;

    // False only when 32 names are registered (also for one of them); a registered name keeps
    // its index.
    bool addLayer(const std::string& name);

    // OR of the bits of the names; throws std::out_of_range for a name never added.
    uint32_t layerMask(const std::vector<std::string>& names) const;

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string, uint32_t> m_indices;
};

} // namespace Lumora
