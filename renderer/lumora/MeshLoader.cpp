#include <renderer/lumora/MeshLoader.h>

#include <renderer/lumora/CustomMaterialFactory.h>
#include <renderer/lumora/PhongMaterial.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/TriangleBoundingVolume.h>

#include <OxUtils/File.h>
#include <OxUtils/InParts.h>
#include <OxUtils/Logging.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tvk::lumora {

namespace {

constexpr unsigned int ImportFlags = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs;
constexpr uint32_t PositionSize = 3 * sizeof(float);
constexpr uint32_t NormalSize = 3 * sizeof(float);
constexpr uint32_t TexCoordSize = 3 * sizeof(float);
constexpr uint32_t ColorSize = 4 * sizeof(float);
// Fewer vertices or faces than this are not worth a thread of their own.
constexpr size_t ItemsPerPart = 1u << 16;

glm::mat4 toGlm(const aiMatrix4x4& m)
{
    // Assimp stores rows, glm columns.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4,
                     m.d4);
}

bool isSkyboxMaterial(const aiMaterial* material)
{
    std::string name = material->GetName().C_Str();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("skybox") != std::string::npos;
}

aiColor3D colorOr(const aiMaterial* material, const char* key, aiColor3D fallback)
{
    aiColor3D value;
    return material->Get(key, 0, 0, value) == aiReturn_SUCCESS ? value : fallback;
}

float floatOr(const aiMaterial* material, const char* key, float fallback)
{
    float value = 0.0f;
    return material->Get(key, 0, 0, value) == aiReturn_SUCCESS ? value : fallback;
}

glm::vec4 opaque(const aiColor3D& c, float scale = 1.0f)
{
    return {c.r * scale, c.g * scale, c.b * scale, 1.0f};
}

// Texture paths are written by people: some wrap them in double quotes.
std::string unquoted(std::string name)
{
    if (!name.empty() && name.front() == '"')
        name.erase(0, 1);
    if (!name.empty() && name.back() == '"')
        name.pop_back();
    return name;
}

// Where a texture the model names lies: an absolute name as it stands; else the name under the
// model's folder, Windows separators read as slashes; else the bare file name there. Models carry
// names written on other machines (".\\tex.jpg", "C:\\work\\tex.jpg"). None when no regular file
// is found: devices and FIFOs are no pictures.
std::optional<std::string> textureFile(const std::filesystem::path& modelPath, const std::string& written)
{
    const std::string name = unquoted(written);
    if (!name.empty() && name.front() == '/' && OxUtils::File(name).exists())
        return name;
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // A model given by bare file name lies in the working directory.
    const std::string folder = modelPath.parent_path().string();
    const auto under = [&](const std::string& relative) {
        return folder.empty() ? relative : folder + "/" + relative;
    };
    for (const std::string& candidate :
         {under(slashed), under(std::filesystem::path(slashed).filename().string())}) {
        if (OxUtils::File(candidate).exists())
            return candidate;
    }
    return std::nullopt;
}

std::vector<uint8_t> rgbaOf(const aiTexture& texture)
{
    const size_t count = size_t(texture.mWidth) * texture.mHeight;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const aiTexel& texel = texture.pcData[i];
        rgba[i * 4 + 0] = texel.r;
        rgba[i * 4 + 1] = texel.g;
        rgba[i * 4 + 2] = texel.b;
        rgba[i * 4 + 3] = texel.a;
    }
    return rgba;
}

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void skipMesh(const aiMesh* mesh, const std::string& why)
{
    OX_WARN(spdlog::default_logger(), "tvk::lumora::MeshLoader::MakeMesh", "Mesh {} skipped: {}",
            mesh->mName.C_Str(), why);
}

} // namespace

std::unique_ptr<Lumora::Entity> MeshLoader::load(std::filesystem::path path,
                                                 Lumora::LayerManager* layerManager,
                                                 const OxBindings::Property<float>* evGain,
                                                 const OxBindings::Property<float>* contrast,
                                                 uint64_t& vertexCount)
{
    MeshLoader loader(path, layerManager, evGain, contrast, vertexCount);
    return std::move(loader.m_modelRoot);
}

MeshLoader::MeshLoader(const std::filesystem::path& path, Lumora::LayerManager* layerManager,
                       const OxBindings::Property<float>* evGain, const OxBindings::Property<float>* contrast,
                       uint64_t& vertexCount)
    : m_modelPath(path), m_layerManager(layerManager), m_evGain(evGain), m_contrast(contrast),
      m_vertexCount(vertexCount)
{
    Assimp::Importer importer;
    m_stopwatch.start();
    const aiScene* scene = importer.ReadFile(path.string(), ImportFlags);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode)
        throw std::runtime_error(fmt::format("Failed to load mesh: {}", importer.GetErrorString()));
    OX_WARN(spdlog::default_logger(), "tvk::lumora::MeshLoader::MeshLoader",
            "FileReading and assimp parsing took {} ms", m_stopwatch.elapsedMilliseconds());

    m_scene = scene;
    m_modelRoot = std::make_unique<Lumora::Entity>();
    processNode(scene->mRootNode, m_modelRoot.get(), glm::mat4(1.0f));
    m_scene = nullptr;
}

void MeshLoader::processNode(const aiNode* node, Lumora::Entity* parent, const glm::mat4& parentWorld)
{
    const glm::mat4 world = parentWorld * toGlm(node->mTransformation);

    Lumora::Entity* nodeEntity = nullptr;
    for (unsigned int i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* sourceMesh = m_scene->mMeshes[node->mMeshes[i]];
        const aiMaterial* sourceMaterial = m_scene->mMaterials[sourceMesh->mMaterialIndex];
        const bool skybox = isSkyboxMaterial(sourceMaterial);
        // The environment ignores where its node stands.
        const glm::mat4 transform = skybox ? glm::scale(glm::mat4(1.0f), glm::vec3(0.1f)) : world;

        const ConvertedMesh converted = meshFor(sourceMesh, transform);
        if (!converted.mesh)
            continue;
        if (!nodeEntity)
            nodeEntity = parent->addChild(std::make_unique<Lumora::Entity>());

        auto* renderer = nodeEntity->createComponent<Lumora::MeshRenderer>();
        renderer->material = materialFor(sourceMaterial);
        // Known from the conversion: the renderer need not walk the vertices again for it.
        renderer->geometryExtentMin = converted.extent.min;
        renderer->geometryExtentMax = converted.extent.max;
        renderer->mesh = converted.mesh;
        m_vertexCount += sourceMesh->mNumVertices;

        if (skybox) {
            // The environment cannot be picked.
            nodeEntity->layerMask = m_layerManager->layerMask({"Skybox"});
            continue;
        }
        auto* volume = nodeEntity->createComponent<Lumora::TriangleBoundingVolume>();
        // Both faces of every triangle can be picked. The renderer goes last: each of these
        // settings rebuilds the volume, and only the last one has triangles to file. Neither
        // the load nor the model's first frame waits for the picking octree.
        volume->buildInBackground = true;
        volume->backFaceCulling = false;
        volume->cacheTriangles = true;
        volume->meshRenderer = renderer;
        const float opacity = floatOr(sourceMaterial, "$mat.opacity", 1.0f);
        // A node with several meshes takes the layer of its last one.
        nodeEntity->layerMask = m_layerManager->layerMask({opacity < 1.0f ? "Alpha" : "Opaque"});
    }

    // Every transform is baked into the vertices, so all mesh-bearing nodes hang from the root.
    for (unsigned int i = 0; i < node->mNumChildren; ++i)
        processNode(node->mChildren[i], parent, world);
}

Lumora::Material* MeshLoader::materialFor(const aiMaterial* material)
{
    const auto cached = m_materials.find(material);
    if (cached != m_materials.end())
        return cached->second;
    Lumora::Material* made = MakeMaterial(material, m_modelPath, m_evGain, m_contrast);
    m_materials.emplace(material, made);
    return made;
}

MeshLoader::ConvertedMesh MeshLoader::meshFor(const aiMesh* mesh, const glm::mat4& transform)
{
    std::vector<ConvertedMesh>& conversions = m_meshes[mesh];
    const auto cached = std::find_if(conversions.begin(), conversions.end(),
                                     [&](const ConvertedMesh& c) { return c.transform == transform; });
    if (cached != conversions.end())
        return *cached;
    ConvertedMesh made{transform};
    made.mesh = MakeMesh(mesh, transform, made.extent);
    if (made.mesh)
        conversions.push_back(made);
    return made;
}

Lumora::Material* MeshLoader::MakeMaterial(const aiMaterial* material, const std::filesystem::path& modelPath,
                                           const OxBindings::Property<float>* evGain,
                                           const OxBindings::Property<float>* contrast)
{
    const auto& presets = customMaterialFactory();
    const auto preset = presets.find(material->GetName().C_Str());
    if (preset != presets.end())
        return m_modelRoot->adoptObject(preset->second());

    const unsigned int textureCount = material->GetTextureCount(aiTextureType_DIFFUSE);
    aiString texturePath;
    Lumora::Texture2D* texture = nullptr;
    if (textureCount > 0 &&
        material->GetTexture(aiTextureType_DIFFUSE, 0, &texturePath) == aiReturn_SUCCESS) {
        texture = textureFor(texturePath.C_Str(), modelPath);
        if (texture && texture->status.get() != Lumora::Texture::Status::Loaded)
            texture = nullptr;
    }

    PhongData data;
    // Ambient light is kept faint whether the model sets it or not.
    data.ambient = opaque(colorOr(material, "$clr.ambient", {0.05f, 0.05f, 0.05f}), 0.05f);
    // The shaders multiply the texture by the diffuse colour. A file that gives a texture and no
    // colour (glTF 1.0 does so) means the texture as it is: the default colour is for surfaces
    // that show no texture.
    const aiColor3D fallbackDiffuse = texture ? aiColor3D(1.0f, 1.0f, 1.0f) : aiColor3D(0.45f, 0.45f, 0.85f);
    data.diffuse = opaque(colorOr(material, "$clr.diffuse", fallbackDiffuse));
    data.specular = opaque(colorOr(material, "$clr.specular", {0.18f, 0.18f, 0.18f}));
    data.shininess = floatOr(material, "$mat.shininess", 0.2f);
    data.hasTexture = textureCount > 0 ? 1 : 0;
    data.evGain = evGain->get();
    data.contrast = contrast->get();
    auto* phong = m_modelRoot->createChild<PhongMaterial>(evGain, contrast, data);

    if (texture) {
        phong->setTexture(4, 0, texture);
        if (!m_texturedPhongProgram)
            m_texturedPhongProgram = MakeShaderProgram("multiview.phong.texture");
        phong->shaderProgram = m_texturedPhongProgram;
        return phong;
    }
    if (!m_phongProgram)
        m_phongProgram = MakeShaderProgram("multiview.phong");
    phong->shaderProgram = m_phongProgram;
    return phong;
}

Lumora::Texture2D* MeshLoader::textureFor(const std::string& written, const std::filesystem::path& modelPath)
{
    const auto [entry, inserted] = m_textures.try_emplace(written, nullptr);
    if (!inserted)
        return entry->second;

    // Pictures inside the model file ("*0", "*1", or one named like a file) come first.
    if (const aiTexture* embedded = m_scene->GetEmbeddedTexture(written.c_str())) {
        auto* texture = m_modelRoot->createChild<Lumora::Texture2D>();
        const std::string name = modelPath.string() + ":" + written;
        if (embedded->mHeight == 0) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
            texture->setEncodedImage(name, std::vector<uint8_t>(bytes, bytes + embedded->mWidth),
                                     embedded->achFormatHint);
        } else {
            texture->setTexels(name, embedded->mWidth, embedded->mHeight, rgbaOf(*embedded));
        }
        entry->second = texture;
        return texture;
    }
    const std::optional<std::string> file = textureFile(modelPath, written);
    if (!file) {
        OX_WARN(spdlog::default_logger(), "tvk::lumora::MeshLoader::MakeMaterial",
                "Texture {} of {} not found: no such file beside the model", written, modelPath.string());
        return nullptr;
    }
    auto* texture = m_modelRoot->createChild<Lumora::Texture2D>();
    texture->setPath(*file);
    entry->second = texture;
    return texture;
}

Lumora::Mesh* MeshLoader::MakeMesh(const aiMesh* mesh, const glm::mat4& transform,
                                   Lumora::MathUtils::AABB& extent)
{
    if (mesh->mNumFaces > std::numeric_limits<uint32_t>::max() / 3) {
        skipMesh(mesh, fmt::format("its indices do not fit ({} faces need more than 2^32 index slots)",
                                   mesh->mNumFaces));
        return nullptr;
    }

    OxGpu::VertexOptions format = MakeVertexFormat(mesh);
    const uint32_t stride = format.buffers.front().stride;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool hasNormals = mesh->HasNormals();
    const bool hasTexCoords = mesh->HasTextureCoords(0);
    const bool hasColors = mesh->HasVertexColors(0);

    // Vertices and faces are converted in parts on several threads: a large model's conversion
    // would otherwise take a good share of its load.
    m_stopwatch.restart();
    OxUtils::ByteArray vertexBytes(size_t(stride) * mesh->mNumVertices);
    std::vector<uint8_t> notFinite(mesh->mNumVertices);
    const unsigned vertexParts = OxUtils::partsFor(mesh->mNumVertices, ItemsPerPart);
    OxUtils::inParts(mesh->mNumVertices, vertexParts, [&](unsigned, size_t begin, size_t end) {
        uint8_t* out = vertexBytes.data() + begin * stride;
        for (size_t v = begin; v < end; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            const glm::vec3 position(transform * glm::vec4(p.x, p.y, p.z, 1.0f));
            notFinite[v] = !isFinite(position);
            std::memcpy(out, &position, PositionSize);
            out += PositionSize;
            if (hasNormals) {
                const aiVector3D& n = mesh->mNormals[v];
                const glm::vec3 normal = normalMatrix * glm::vec3(n.x, n.y, n.z);
                std::memcpy(out, &normal, NormalSize);
                out += NormalSize;
            }
            if (hasTexCoords) {
                std::memcpy(out, &mesh->mTextureCoords[0][v], TexCoordSize);
                out += TexCoordSize;
            }
            if (hasColors) {
                std::memcpy(out, &mesh->mColors[0][v], ColorSize);
                out += ColorSize;
            }
        }
    });
    OX_WARN(spdlog::default_logger(), "tvk::lumora::MeshLoader::MakeMesh", "Filling vertex data took {} ms",
            m_stopwatch.elapsedMilliseconds());
    m_stopwatch.restart();

    // Three slots per face. A point or line face repeats its last index: a triangle without area
    // draws nothing and keeps the faces after it on their own slots. A face with a corner that is
    // not finite is left out: it shows nothing meaningful, and some drivers mis-draw whole draws
    // that hold one. Each part writes its faces where they would lie with none left out, keeps
    // its first reason to refuse the mesh, and the box of the corners it keeps.
    struct FacePart
    {
        size_t kept = 0;
        std::string problem;
        Lumora::MathUtils::AABB box{glm::vec3(std::numeric_limits<float>::max()),
                                    glm::vec3(-std::numeric_limits<float>::max())};
    };
    OxUtils::ByteArray indexBytes(size_t(3) * mesh->mNumFaces * sizeof(uint32_t));
    const unsigned faceParts = OxUtils::partsFor(mesh->mNumFaces, ItemsPerPart);
    std::vector<FacePart> results(faceParts);
    std::vector<size_t> partBegin(faceParts);
    OxUtils::inParts(mesh->mNumFaces, faceParts, [&](unsigned part, size_t begin, size_t end) {
        FacePart& result = results[part];
        partBegin[part] = begin;
        uint8_t* next = indexBytes.data() + begin * 3 * sizeof(uint32_t);
        for (size_t f = begin; f < end; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices > 3) {
                result.problem = fmt::format("face {} has {} indices", f, face.mNumIndices);
                return;
            }
            uint32_t slots[3] = {0, 0, 0};
            for (unsigned int i = 0; i < 3; ++i) {
                if (i < face.mNumIndices)
                    slots[i] = face.mIndices[i];
                else if (i > 0)
                    slots[i] = slots[i - 1];
                if (slots[i] >= mesh->mNumVertices) {
                    result.problem =
                        fmt::format("face {} refers to vertex {} of {}", f, slots[i], mesh->mNumVertices);
                    return;
                }
            }
            if (notFinite[slots[0]] || notFinite[slots[1]] || notFinite[slots[2]])
                continue;
            for (const uint32_t vertex : slots) {
                glm::vec3 position;
                std::memcpy(&position, vertexBytes.data() + size_t(vertex) * stride, PositionSize);
                result.box.min = glm::min(result.box.min, position);
                result.box.max = glm::max(result.box.max, position);
            }
            std::memcpy(next, slots, sizeof(slots));
            next += sizeof(slots);
            ++result.kept;
        }
    });
    // The parts' kept faces close up, in order; the first problem in face order decides.
    size_t kept = 0;
    extent = results.front().box;
    for (unsigned part = 0; part < faceParts; ++part) {
        const FacePart& result = results[part];
        if (!result.problem.empty()) {
            skipMesh(mesh, "its indices do not fit (" + result.problem + ")");
            return nullptr;
        }
        std::memmove(indexBytes.data() + kept * 3 * sizeof(uint32_t),
                     indexBytes.data() + partBegin[part] * 3 * sizeof(uint32_t),
                     result.kept * 3 * sizeof(uint32_t));
        kept += result.kept;
        extent.min = glm::min(extent.min, result.box.min);
        extent.max = glm::max(extent.max, result.box.max);
    }
    indexBytes.resize(kept * 3 * sizeof(uint32_t));
    const size_t indexCount = indexBytes.size() / sizeof(uint32_t);
    OX_WARN(spdlog::default_logger(), "tvk::lumora::MeshLoader::MakeMesh", "Filling index data took {} ms",
            m_stopwatch.elapsedMilliseconds());
    if (indexCount == 0 && mesh->mNumFaces > 0) {
        skipMesh(mesh, "none of its faces has finite corners");
        return nullptr;
    }

    auto* result = m_modelRoot->createChild<Lumora::Mesh>();
    result->vertexFormat = std::move(format);
    auto* indexBuffer = result->createChild<Lumora::IndexPresetBuffer>();
    OX_WARN(spdlog::default_logger(), "tvk::lumora::MeshLoader::MakeMesh", "Mesh loaded: {} vertices: {}",
            mesh->mName.C_Str(), indexCount);
    indexBuffer->data = std::move(indexBytes);
    auto* vertexBuffer = result->createChild<Lumora::VertexPresetBuffer>();
    vertexBuffer->data = std::move(vertexBytes);

    result->indexBuffer = indexBuffer;
    result->vertexBuffers = std::vector<Lumora::Buffer*>{vertexBuffer};
    return result;
}

Lumora::ShaderProgram* MeshLoader::MakeShaderProgram(const std::string& name)
{
    return createShaderPair(*m_modelRoot, name);
}

OxGpu::VertexOptions MeshLoader::MakeVertexFormat(const aiMesh* mesh)
{
    OxGpu::VertexOptions options;
    uint32_t offset = 0;
    const auto add = [&](uint32_t location, OxGpu::Format format, uint32_t size) {
        options.attributes.push_back({location, 0, format, offset});
        offset += size;
    };
    add(0, OxGpu::Format::R32G32B32_SFLOAT, PositionSize);
    if (mesh->HasNormals())
        add(1, OxGpu::Format::R32G32B32_SFLOAT, NormalSize);
    if (mesh->HasTextureCoords(0))
        add(2, OxGpu::Format::R32G32B32_SFLOAT, TexCoordSize);
    if (mesh->HasVertexColors(0))
        add(3, OxGpu::Format::R32G32B32A32_SFLOAT, ColorSize);
    options.buffers.push_back({0, offset, OxGpu::VertexRate::Vertex});
    return options;
}

} // namespace tvk::lumora
