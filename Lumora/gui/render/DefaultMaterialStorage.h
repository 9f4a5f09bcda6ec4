#pragma once

#include <Lumora/gui/render/ShaderProgramStorage.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace spdlog {
class logger;
}
namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

class Material;
class Renderer;

namespace Render::BuildingBlocks::BindGroups {
class BindGroupHandler;
class MaterialBindGroupHandler;
} // namespace Render::BuildingBlocks::BindGroups

// Per material: the bind-group handlers the render algorithm made for it and the GPU record of
// its shader program. Any change of a material drops its handlers; the algorithm makes new ones
// the next time it draws with it.
class DefaultMaterialStorage
{
public:
    struct MaterialResources
    {
        MaterialResources();
        ~MaterialResources();

        void
        addHandler(std::unique_ptr<Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler> handler);
        // Hands every handler's bind groups and buffers to the deleter and destroys the handlers.
        void release(OxGpuUtils::ResourceDeleter* deleter);

        std::vector<Render::BuildingBlocks::BindGroups::BindGroupHandler*> handlers;
        ShaderProgramStorage::ShaderProgramResources* shaderProgramResources{nullptr};
        std::vector<std::unique_ptr<Render::BuildingBlocks::BindGroups::MaterialBindGroupHandler>>
            ownedHandlers;
    };

    explicit DefaultMaterialStorage(Renderer* renderer);
    ~DefaultMaterialStorage();
    DefaultMaterialStorage(const DefaultMaterialStorage&) = delete;
    DefaultMaterialStorage& operator=(const DefaultMaterialStorage&) = delete;

    void add(Material* material);
    void update(Material* material);
    void remove(const Material* material);
    void clear();
    MaterialResources* resource(const Material* material) const;
    // The program record is going away: materials pointing to it drop their handlers, whose bind
    // groups were made on its layouts, and the pointer.
    void shaderProgramRemoved(const ShaderProgramStorage::ShaderProgramResources* program);
    const std::unordered_map<const Material*, std::unique_ptr<MaterialResources>>& resources() const
    {
        return m_resources;
    }

private:
    std::shared_ptr<spdlog::logger> m_logger;
    Renderer* m_renderer;
    std::unordered_map<const Material*, std::unique_ptr<MaterialResources>> m_resources;
};

} // namespace Lumora
