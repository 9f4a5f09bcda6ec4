/*
 * Gives each new name the next free bit index, in order of registration, and later combines those
 * bits into masks.
 */
#include <Lumora/gui/LayerManager.h>

#include <stdexcept>

namespace Lumora {

LayerManager::LayerManager() = default;

LayerManager::~LayerManager() = default;

bool LayerManager::addLayer(const std::string& name)
{
    if (m_names.size() >= MaxLayers)
        return false;
    if (m_indices.contains(name))
        return true;
    // The index is the name count before the push: the first name gets 0, the last possible one
    // 31, the highest valid shift of a 32-bit mask.
    m_indices.emplace(name, static_cast<uint32_t>(m_names.size()));
    m_names.push_back(name);
    return true;
}

uint32_t LayerManager::layerMask(const std::vector<std::string>& names) const
{
    uint32_t mask = 0;
    for (const auto& name : names) {
        const auto it = m_indices.find(name);
        if (it == m_indices.end())
            throw std::out_of_range("invalid unordered_map<K, T> key");
        mask |= 1u << it->second;
    }
    return mask;
}

} // namespace Lumora
