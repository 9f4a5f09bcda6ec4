/*
 * Builds a ready-to-use mesh renderer from a list of positions and optional indices, with no
 * shader file involved. The constructor fills the mesh, then links program, material and renderer
 * by pointers to sibling members, so the object has to stay where it was built.
 */
#pragma once

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/ShaderProgram.h>

#include <glm/vec3.hpp>

#include <cstring>
#include <utility>
#include <vector>

// A shader program whose vertex inputs are given instead of reflected.
class InputListProgram : public Lumora::ShaderProgram
{
public:
    explicit InputListProgram(std::vector<Lumora::ShaderAttribute> inputs)
    {
        m_attributes = std::move(inputs);
    }
    // Nothing to load: the inputs are in place since construction.
    bool loadShader() override { return true; }
};

inline OxUtils::ByteArray toBytes(const std::vector<glm::vec3>& positions)
{
    OxUtils::ByteArray bytes(positions.size() * sizeof(glm::vec3));
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(bytes.data(), positions.data(), bytes.size());
    return bytes;
}

// A mesh renderer over tightly packed float positions (input "vertexPosition" at location 0,
// one vertex buffer), optionally indexed.
struct PositionRenderer
{
    explicit PositionRenderer(const std::vector<glm::vec3>& positions,
                              const std::vector<uint32_t>& indices = {})
    {
        OxGpu::VertexOptions format;
        // Stride 12 is three 4-byte floats, the same packing that toBytes copies.
        format.buffers = {{0, 12}};
        format.attributes = {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}};
        mesh.vertexFormat.set(format);
        mesh.setVertexData({toBytes(positions)});
        // Without indices the mesh keeps its null index buffer.
        if (!indices.empty())
            mesh.setIndexData(indices);
        material.shaderProgram = &program;
        renderer.mesh = &mesh;
        renderer.material = &material;
    }

    // Members are destroyed in reverse order, so the renderer goes before the material, program
    // and mesh it points to.
    Lumora::Mesh mesh;
    InputListProgram program{{{0, 106, "vertexPosition", ""}}};
    Lumora::Material material;
    Lumora::MeshRenderer renderer;
};
