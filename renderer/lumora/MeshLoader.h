#pragma once

#include <Lumora/gui/MathUtils.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxUtils/Stopwatch.h>
#include <bindings/Property.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;

namespace Lumora {
class Entity;
class LayerManager;
class Material;
class Mesh;
class ShaderProgram;
class Texture2D;
} // namespace Lumora

namespace tvk::lumora {

// Turns one model file into an entity tree: one entity per mesh-bearing node, each mesh with its
// node's world transform baked into one interleaved vertex buffer and a 32-bit index buffer, a
// preset or Phong material per model material, pickable triangles and the node's layer.
// Everything the model needs is owned by the returned root, so dropping it drops the model.
class MeshLoader
{
public:
    // Adds the model's drawn vertices to vertexCount. evGain and contrast must outlive the model:
    // its Phong materials follow them. Throws std::runtime_error "Failed to load mesh: ..." when
    // the file cannot be imported; nothing is built then.
    static std::unique_ptr<Lumora::Entity> load(std::filesystem::path path,
                                                Lumora::LayerManager* layerManager,
                                                const OxBindings::Property<float>* evGain,
                                                const OxBindings::Property<float>* contrast,
                                                uint64_t& vertexCount);

private:
    // A conversion of one source mesh under one world transform; no mesh when it was refused.
    struct ConvertedMesh
    {
        glm::mat4 transform{1.0f};
        Lumora::Mesh* mesh = nullptr;
        // The box of the drawn vertices.
        Lumora::MathUtils::AABB extent;
    };

    MeshLoader(const std::filesystem::path& path, Lumora::LayerManager* layerManager,
               const OxBindings::Property<float>* evGain, const OxBindings::Property<float>* contrast,
               uint64_t& vertexCount);

    void processNode(const aiNode* node, Lumora::Entity* parent, const glm::mat4& parentWorld);
    Lumora::Material* MakeMaterial(const aiMaterial* material, const std::filesystem::path& modelPath,
                                   const OxBindings::Property<float>* evGain,
                                   const OxBindings::Property<float>* contrast);
    // Null, with a warning, for a mesh whose indices cannot be packed or none of whose faces has
    // finite corners. `extent` receives the box of the vertices the faces draw.
    Lumora::Mesh* MakeMesh(const aiMesh* mesh, const glm::mat4& transform, Lumora::MathUtils::AABB& extent);
    Lumora::ShaderProgram* MakeShaderProgram(const std::string& name);
    static OxGpu::VertexOptions MakeVertexFormat(const aiMesh* mesh);

    Lumora::Material* materialFor(const aiMaterial* material);
    ConvertedMesh meshFor(const aiMesh* mesh, const glm::mat4& transform);
    // Once per name the model writes; null, with one warning, when no such picture exists.
    Lumora::Texture2D* textureFor(const std::string& written, const std::filesystem::path& modelPath);

    std::unordered_map<const aiMaterial*, Lumora::Material*> m_materials;
    // Several conversions per source mesh when nodes place it differently.
    std::unordered_map<const aiMesh*, std::vector<ConvertedMesh>> m_meshes;
    // Keyed by the path as the model wrote it; null for a picture found nowhere.
    std::unordered_map<std::string, Lumora::Texture2D*> m_textures;
    std::unique_ptr<Lumora::Entity> m_modelRoot;
    Lumora::ShaderProgram* m_phongProgram = nullptr;
    Lumora::ShaderProgram* m_texturedPhongProgram = nullptr;

    // Valid only while the constructor runs.
    const aiScene* m_scene = nullptr;
    std::filesystem::path m_modelPath;
    Lumora::LayerManager* m_layerManager;
    const OxBindings::Property<float>* m_evGain;
    const OxBindings::Property<float>* m_contrast;
    uint64_t& m_vertexCount;
    OxUtils::Stopwatch m_stopwatch;
};

} // namespace tvk::lumora
