/*
 * Turns plain shape descriptions into a heap-allocated Assimp scene and writes it to disk.
 * exportScene fills the scene's arrays through one builder per kind of object, with makeNode
 * recursing over the node tree, and hands the result to the exporter. Meshes refer to materials by
 * index and nodes refer to meshes by index, and no index is checked here. The local aiScene owns
 * what the builders allocate and frees it on return. convert skips the builders and passes an
 * imported scene straight to the exporter.
 */
#include "ModelFiles.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <gtest/gtest.h>

#include <cstring>

namespace ModelFiles {

namespace {

// Builds the subtree depth first and names each node by its path, so the second child of the
// root's first child becomes "root.0.1". Two nodes may list the same mesh index, which is how a
// mesh is shared.
aiNode* makeNode(const NodeShape& shape, aiNode* parent, const std::string& name)
{
    auto* node = new aiNode(name);
    node->mParent = parent;
    node->mTransformation = shape.transform;
    node->mNumMeshes = unsigned(shape.meshes.size());
    if (!shape.meshes.empty()) {
        // Allocated with new[] because aiNode's destructor releases its arrays with delete[]; an
        // empty list leaves the pointer as the constructor set it.
        node->mMeshes = new unsigned[shape.meshes.size()];
        std::copy(shape.meshes.begin(), shape.meshes.end(), node->mMeshes);
    }
    node->mNumChildren = unsigned(shape.children.size());
    if (!shape.children.empty()) {
        node->mChildren = new aiNode*[shape.children.size()];
        for (size_t i = 0; i < shape.children.size(); ++i)
            node->mChildren[i] = makeNode(shape.children[i], node, name + "." + std::to_string(i));
    }
    return node;
}

aiVector3D* copyVectors(const std::vector<glm::vec3>& values)
{
    auto* result = new aiVector3D[values.size()];
    for (size_t i = 0; i < values.size(); ++i)
        result[i] = aiVector3D(values[i].x, values[i].y, values[i].z);
    return result;
}

// Assimp reads normals and texture coordinates by vertex index, so each list that is not empty
// needs as many entries as positions.
aiMesh* makeMesh(const MeshShape& shape)
{
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = shape.primitiveTypes;
    mesh->mMaterialIndex = shape.material;
    mesh->mNumVertices = unsigned(shape.positions.size());
    mesh->mVertices = copyVectors(shape.positions);
    if (!shape.normals.empty())
        mesh->mNormals = copyVectors(shape.normals);
    if (!shape.texCoords.empty()) {
        mesh->mTextureCoords[0] = copyVectors(shape.texCoords);
        // The source vectors have three components, so all three are declared as used.
        mesh->mNumUVComponents[0] = 3;
    }
    mesh->mNumFaces = unsigned(shape.faces.size());
    mesh->mFaces = new aiFace[shape.faces.size()];
    for (size_t f = 0; f < shape.faces.size(); ++f) {
        aiFace& face = mesh->mFaces[f];
        // Each face keeps its own index count, whatever primitiveTypes claims, so a quad can sit
        // in a mesh declared as triangles.
        face.mNumIndices = unsigned(shape.faces[f].size());
        face.mIndices = new unsigned[shape.faces[f].size()];
        std::copy(shape.faces[f].begin(), shape.faces[f].end(), face.mIndices);
    }
    return mesh;
}

aiTexture* makeTexture(const TextureShape& shape)
{
    auto* texture = new aiTexture;
    texture->mWidth = shape.width;
    texture->mHeight = shape.height;
    // Copies at most one character less than the buffer holds, keeping its last byte for the
    // terminator.
    std::strncpy(texture->achFormatHint, shape.formatHint.c_str(), HINTMAXTEXTURELEN - 1);
    if (shape.height == 0) {
        texture->mWidth = unsigned(shape.bytes.size());
        // The size is rounded up to whole texels of 4 bytes: 10 bytes take (10 + 3) / 4 = 3
        // texels, enough room for the copy.
        texture->pcData = new aiTexel[(shape.bytes.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
        std::memcpy(texture->pcData, shape.bytes.data(), shape.bytes.size());
        return texture;
    }
    texture->pcData = new aiTexel[size_t(shape.width) * shape.height];
    // aiTexel stores blue, green, red, alpha, so bytes 2, 1, 0 and 3 of each RGBA group are taken
    // in that order. bytes must hold width x height x 4 values.
    for (size_t i = 0; i < size_t(shape.width) * shape.height; ++i)
        texture->pcData[i] = {shape.bytes[i * 4 + 2], shape.bytes[i * 4 + 1], shape.bytes[i * 4],
                              shape.bytes[i * 4 + 3]};
    return texture;
}

} // namespace

MeshShape triangle(unsigned material)
{
    MeshShape mesh;
    // Counter-clockwise seen from +z, so the winding agrees with the normals.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.faces = {{0, 1, 2}};
    mesh.material = material;
    return mesh;
}

void exportScene(const SceneShape& shape, const std::filesystem::path& file, const char* formatId)
{
    aiScene scene;
    scene.mFlags = shape.flags;
    scene.mNumMaterials = unsigned(shape.materials.size());
    scene.mMaterials = new aiMaterial*[shape.materials.size()];
    for (size_t i = 0; i < shape.materials.size(); ++i) {
        auto* material = new aiMaterial;
        const aiString name(shape.materials[i].name);
        material->AddProperty(&name, AI_MATKEY_NAME);
        // Written only when set, so a material can also lack an opacity altogether.
        if (shape.materials[i].opacity)
            material->AddProperty(&*shape.materials[i].opacity, 1, "$mat.opacity", 0, 0);
        if (shape.materials[i].diffuseTexture) {
            const aiString path(*shape.materials[i].diffuseTexture);
            material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        scene.mMaterials[i] = material;
    }
    scene.mNumMeshes = unsigned(shape.meshes.size());
    scene.mMeshes = new aiMesh*[shape.meshes.size()];
    for (size_t i = 0; i < shape.meshes.size(); ++i)
        scene.mMeshes[i] = makeMesh(shape.meshes[i]);
    scene.mNumTextures = unsigned(shape.textures.size());
    if (!shape.textures.empty()) {
        scene.mTextures = new aiTexture*[shape.textures.size()];
        for (size_t i = 0; i < shape.textures.size(); ++i)
            scene.mTextures[i] = makeTexture(shape.textures[i]);
    }
    scene.mRootNode = makeNode(shape.root, nullptr, "root");

    Assimp::Exporter exporter;
    // A failed ASSERT returns from this function only; the calling test runs on unless it checks
    // for the failure itself.
    ASSERT_EQ(exporter.Export(&scene, formatId, file.string()), aiReturn_SUCCESS)
        << exporter.GetErrorString();
}

void convert(const std::filesystem::path& source, const std::filesystem::path& file, const char* formatId)
{
    Assimp::Importer importer;
    // No post-processing flags, so Assimp does not triangulate or join vertices on the way. The
    // importer keeps ownership of the scene and has to outlive the export.
    const aiScene* scene = importer.ReadFile(source.string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene, formatId, file.string()), aiReturn_SUCCESS) << exporter.GetErrorString();
}

} // namespace ModelFiles
