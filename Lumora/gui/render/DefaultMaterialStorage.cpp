/*
 * Keeps one heap-allocated record per material address, pairing bind-group handlers with a
 * borrowed pointer to the shader program's record. Adding and updating take the same path: drop
 * the handlers, then store the program record found now. Handlers arrive later through addHandler.
 * Because the program pointer is not owned, shaderProgramRemoved has to run before that record
 * dies.
 */
#include "DefaultMaterialStorage.h"

#include <Lumora/gui/Material.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/algorithm/building_blocks/MaterialBindGroupHandler.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <spdlog/logger.h>

namespace Lumora {

// Constructor and destructor are defined here because destroying the owning pointers needs the
// complete MaterialBindGroupHandler, which the header only forward-declares.
DefaultMaterialStorage::MaterialResources::MaterialResources() = default;
DefaultMaterialStorage::MaterialResources::~MaterialResources() = default;

void DefaultMaterialStorage::MaterialResources::addHandler(
    std::unique_ptr<Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler> handler)
{
    // The raw pointer has to be taken first: after the move below, `handler` is null.
    handlers.push_back(handler.get());
    ownedHandlers.push_back(std::move(handler));
}

void DefaultMaterialStorage::MaterialResources::release(OxGpuUtils::ResourceDeleter* deleter)
{
    for (auto* handler : handlers) {
        handler->releaseCollections(deleter);
        handler->release(deleter);
    }
    // The raw list is emptied before the owners, so it never holds pointers to destroyed handlers.
    handlers.clear();
    ownedHandlers.clear();
}

DefaultMaterialStorage::DefaultMaterialStorage(Renderer* renderer)
    : m_logger(OxUtils::createLogger("material", spdlog::level::debug)), m_renderer(renderer)
{
}

DefaultMaterialStorage::~DefaultMaterialStorage() = default;

void DefaultMaterialStorage::add(Material* material)
{
    // A new key starts with a null pointer; a known material keeps its record, so pointers from
    // resource() stay valid.
    auto& record = m_resources[material];
    if (!record)
        record = std::make_unique<MaterialResources>();
    update(material);
}

void DefaultMaterialStorage::update(Material* material)
{
    MaterialResources* record = resource(material);
    if (!record) {
        OX_WARN(m_logger, "Lumora::DefaultMaterialStorage::update",
                "Unable to find renderer resource for Material {}", material->objectName);
        return;
    }
    const ShaderProgram* program = material->shaderProgram.get();
    auto* programResources = program ? m_renderer->shaderProgramStorage()->resource(program) : nullptr;
    record->release(m_renderer->resourceDeleter());
    record->shaderProgramResources = programResources;
}

void DefaultMaterialStorage::remove(const Material* material)
{
    auto it = m_resources.find(material);
    if (it == m_resources.end()) {
        // A removed material may already be destroyed: only its address can be shown.
        OX_WARN(m_logger, "Lumora::DefaultMaterialStorage::remove",
                "Unable to find renderer resource for Material {}", static_cast<const void*>(material));
        return;
    }
    // Taken out of the map first, so lookups no longer find the material while its handlers are
    // released.
    std::unique_ptr<MaterialResources> record = std::move(it->second);
    m_resources.erase(it);
    record->release(m_renderer->resourceDeleter());
    record->shaderProgramResources = nullptr;
}

void DefaultMaterialStorage::clear()
{
    for (auto& [material, record] : m_resources) {
        record->release(m_renderer->resourceDeleter());
        record->shaderProgramResources = nullptr;
    }
    m_resources.clear();
}

void DefaultMaterialStorage::shaderProgramRemoved(const ShaderProgramStorage::ShaderProgramResources* program)
{
    // Several materials can share one program, so the loop goes on after a match. The records
    // stay, ready for a later update.
    for (auto& [material, record] : m_resources) {
        if (record->shaderProgramResources != program)
            continue;
        record->release(m_renderer->resourceDeleter());
        record->shaderProgramResources = nullptr;
    }
}

DefaultMaterialStorage::MaterialResources* DefaultMaterialStorage::resource(const Material* material) const
{
    auto it = m_resources.find(material);
    return it == m_resources.end() ? nullptr : it->second.get();
}

} // namespace Lumora
