/*
 * Mirrors lights into CPU-side records laid out for the shaders. Adding and updating both repack
 * the whole record, and lookups search a vector by address, which keeps the order of addition.
 * Each record has its own allocation, so pointers to it survive growth of the vector and removal
 * of other lights.
 */
#include "LightStorage.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Light.h>
#include <OxUtils/Logger.h>

#include <spdlog/logger.h>

#include <algorithm>

namespace Lumora {

LightStorage::LightStorage(Renderer* renderer)
    : m_logger(OxUtils::createLogger("light", spdlog::level::debug)), m_renderer(renderer)
{
}

LightStorage::~LightStorage() = default;

void LightStorage::packLight(LightUBO& record, const Light& light)
{
    record.color = light.color.get();
    record.direction = light.direction.get();
    record.intensity = light.intensity.get();
    record.type = int32_t(light.type.get());
    record.parameter1 = light.parameter1.get();
    record.parameter2 = light.parameter2.get();
    record.parameter3 = light.parameter3.get();
    record.worldDirection = light.secondaryDirection.get();
    record.coneAngle = light.angle.get();
    // The light supplies no position here, so each repack resets it; a position written into the
    // record must be written again after add or update.
    record.worldPosition = glm::vec3(0.0f);
    record.padding = 0.0f;
}

void LightStorage::add(const Light* light)
{
    // Adding a known light repacks its record in place and keeps its position in the order.
    LightUBO* record = resource(light);
    if (!record)
        record = m_lights.emplace_back(light, std::make_unique<LightUBO>()).second.get();
    packLight(*record, *light);
}

void LightStorage::update(const Light* light)
{
    if (LightUBO* record = resource(light)) {
        packLight(*record, *light);
        return;
    }
    const Entity* entity = light->entity.get();
    m_logger->warn("Unable to find renderer resource for Light attached to {}",
                   entity ? entity->objectName : "");
}

void LightStorage::remove(const Light* light)
{
    auto it = find(light);
    if (it == m_lights.end()) {
        // A removed light may already be destroyed: only its address can be shown.
        m_logger->warn("Unable to find renderer resource for Light attached to {}",
                       static_cast<const void*>(light));
        return;
    }
    // Later lights move up: with nine lights, removing the first brings the ninth into the first
    // eight.
    m_lights.erase(it);
}

void LightStorage::clear()
{
    m_lights.clear();
}

LightUBO* LightStorage::resource(const Light* light) const
{
    auto it = find(light);
    return it == m_lights.end() ? nullptr : it->second.get();
}

std::vector<LightStorage::Entry>::const_iterator LightStorage::find(const Light* light) const
{
    // Compares addresses without dereferencing, so a destroyed light can still be looked up for
    // removal.
    return std::find_if(m_lights.begin(), m_lights.end(),
                        [light](const Entry& entry) { return entry.first == light; });
}

} // namespace Lumora
