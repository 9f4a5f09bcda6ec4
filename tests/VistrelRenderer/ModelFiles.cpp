#include "ModelFiles.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

namespace ModelFiles {

namespace {

aiNode* makeNode(const NodeSpec& spec, aiNode* parent, const std::string& name)
{
    auto* node = new aiNode(name);
    node->mParent = parent;
    node->mTransformation = spec.transform;
    node->mNumMeshes = unsigned(spec.meshes.size());
    if (!spec.meshes.empty()) {
        node->mMeshes = new unsigned[spec.meshes.size()];
        std::copy(spec.meshes.begin(), spec.meshes.end(), node->mMeshes);
    }
    node->mNumChildren = unsigned(spec.children.size());
    if (!spec.children.empty()) {
        node->mChildren = new aiNode*[spec.children.size()];
        for (size_t i = 0; i < spec.children.size(); ++i)
            node->mChildren[i] = makeNode(spec.children[i], node, name + "." + std::to_string(i));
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

aiMesh* makeMesh(const MeshSpec& spec)
{
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = spec.primitiveTypes;
    mesh->mMaterialIndex = spec.material;
    mesh->mNumVertices = unsigned(spec.positions.size());
    mesh->mVertices = copyVectors(spec.positions);
    if (!spec.normals.empty())
        mesh->mNormals = copyVectors(spec.normals);
    if (!spec.texCoords.empty()) {
        mesh->mTextureCoords[0] = copyVectors(spec.texCoords);
        mesh->mNumUVComponents[0] = 3;
    }
    mesh->mNumFaces = unsigned(spec.faces.size());
    mesh->mFaces = new aiFace[spec.faces.size()];
    for (size_t f = 0; f < spec.faces.size(); ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = unsigned(spec.faces[f].size());
        face.mIndices = new unsigned[spec.faces[f].size()];
        std::copy(spec.faces[f].begin(), spec.faces[f].end(), face.mIndices);
    }
    return mesh;
}

} // namespace

MeshSpec triangle(unsigned material)
{
    MeshSpec mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.faces = {{0, 1, 2}};
    mesh.material = material;
    return mesh;
}

void exportScene(const SceneSpec& spec, const std::filesystem::path& file, const char* formatId)
{
    aiScene scene;
    scene.mFlags = spec.flags;
    scene.mNumMaterials = unsigned(spec.materials.size());
    scene.mMaterials = new aiMaterial*[spec.materials.size()];
    for (size_t i = 0; i < spec.materials.size(); ++i) {
        auto* material = new aiMaterial;
        const aiString name(spec.materials[i].name);
        material->AddProperty(&name, AI_MATKEY_NAME);
        if (spec.materials[i].opacity)
            material->AddProperty(&*spec.materials[i].opacity, 1, "$mat.opacity", 0, 0);
        scene.mMaterials[i] = material;
    }
    scene.mNumMeshes = unsigned(spec.meshes.size());
    scene.mMeshes = new aiMesh*[spec.meshes.size()];
    for (size_t i = 0; i < spec.meshes.size(); ++i)
        scene.mMeshes[i] = makeMesh(spec.meshes[i]);
    scene.mRootNode = makeNode(spec.root, nullptr, "root");

    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(&scene, formatId, file.string()), aiReturn_SUCCESS)
        << exporter.GetErrorString();
}

void convert(const std::filesystem::path& source, const std::filesystem::path& file, const char* formatId)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(source.string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene, formatId, file.string()), aiReturn_SUCCESS) << exporter.GetErrorString();
}

} // namespace ModelFiles
