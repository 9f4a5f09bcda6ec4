/*
 * Builds a triangle grid as an Assimp scene in memory and writes it to disk in the format the
 * caller names by its exporter id. A wanted triangle count first goes through gridSizeFor, whose
 * result is the gridSize that exportGrid takes. The scene owns all that is allocated for it and
 * frees it on return. A failed export ends the process, so a caller that gets control back can go
 * on to load the file.
 */
#pragma once

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The benchmarks' large model, written by Assimp's exporter.
constexpr unsigned GridSize = 1000; // 1000 x 1000 quads: 2 000 000 triangles

// The side of the grid whose quads make about `triangles` triangles.
inline unsigned gridSizeFor(long triangles)
{
    // Each quad gives two triangles, hence the half. Rounding makes the count approximate: 1000000
    // gives side 707, which is 999698 triangles.
    return unsigned(std::lround(std::sqrt(double(triangles) / 2.0)));
}

// A gently waved grid of gridSize x gridSize quads with texture coordinates and no normals, so
// that both paths generate them.
inline void exportGrid(const std::filesystem::path& file, const char* formatId, unsigned gridSize = GridSize)
{
    aiScene scene;
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial };
    const aiString name("grid");
    scene.mMaterials[0]->AddProperty(&name, AI_MATKEY_NAME);

    auto* mesh = new aiMesh;
    // One more vertex than quads per side; neighbouring quads share their vertices.
    const unsigned side = gridSize + 1;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = side * side;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            const float u = float(x) / gridSize, v = float(y) / gridSize;
            mesh->mVertices[y * side + x] =
                aiVector3D(u, v, 0.05f * std::sin(u * 20.0f) * std::cos(v * 20.0f));
            mesh->mTextureCoords[0][y * side + x] = aiVector3D(u, v, 0.0f);
        }
    }
    mesh->mNumFaces = 2 * gridSize * gridSize;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    unsigned f = 0;
    for (unsigned y = 0; y < gridSize; ++y) {
        for (unsigned x = 0; x < gridSize; ++x) {
            // With gridSize 1000 the first quad has a=0, b=1, c=1001, d=1002. Its triangles share
            // the diagonal a-d and both wind counter-clockwise seen from +z.
            const unsigned a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            for (const auto& corners : {std::array<unsigned, 3>{a, b, d}, std::array<unsigned, 3>{a, d, c}}) {
                aiFace& face = mesh->mFaces[f++];
                face.mNumIndices = 3;
                face.mIndices = new unsigned[3]{corners[0], corners[1], corners[2]};
            }
        }
    }
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { mesh };
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};

    Assimp::Exporter exporter;
    if (exporter.Export(&scene, formatId, file.string()) != aiReturn_SUCCESS) {
        std::fprintf(stderr, "Cannot write %s: %s\n", file.string().c_str(), exporter.GetErrorString());
        std::exit(1);
    }
}
