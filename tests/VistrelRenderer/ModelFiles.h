#pragma once

#include <assimp/matrix4x4.h>
#include <assimp/matrix4x4.inl>

#include <glm/vec3.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Test models built in memory and written through Assimp's exporter, for the cases a text
// format cannot express: node transforms, shared meshes, scene flags and malformed faces.
namespace ModelFiles {

struct MaterialShape
{
    std::string name;
    std::optional<float> opacity;
    std::optional<std::string> diffuseTexture;
};

// A picture carried inside the model: an image file's bytes (height 0, width the byte count) or
// width x height texels given as RGBA.
struct TextureShape
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> bytes;
    std::string formatHint;
};

struct MeshShape
{
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // empty: none
    std::vector<glm::vec3> texCoords; // empty: none
    std::vector<std::vector<unsigned>> faces;
    unsigned material = 0;
    // What the file claims; a malformed file may claim triangles and hold larger faces.
    unsigned primitiveTypes = 0x4; // aiPrimitiveType_TRIANGLE
};

struct NodeShape
{
    aiMatrix4x4 transform;
    std::vector<unsigned> meshes;
    std::vector<NodeShape> children;
};

struct SceneShape
{
    std::vector<MaterialShape> materials;
    std::vector<MeshShape> meshes;
    std::vector<TextureShape> textures;
    NodeShape root;
    unsigned flags = 0;
};

// One triangle in the z = 0 plane facing +z, with normals.
MeshShape triangle(unsigned material = 0);

// Writes the scene in the exporter's format `formatId` ("assbin", "glb2", "gltf2", "fbxa", ...).
void exportScene(const SceneShape& shape, const std::filesystem::path& file, const char* formatId);

// Re-exports a model file that Assimp reads (OBJ text, say) in another format.
void convert(const std::filesystem::path& source, const std::filesystem::path& file, const char* formatId);

} // namespace ModelFiles
