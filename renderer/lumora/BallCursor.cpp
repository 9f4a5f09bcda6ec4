/*
 * Builds the shaded ball cursor and fills in its colour. createMesh() ties a unit sphere to the
 * Phong shaders and binds m_colorBuffer to the material; setColor() rewrites that buffer, so a new
 * colour needs neither a new mesh nor a new material.
 */
#include <renderer/lumora/BallCursor.h>

#include <renderer/lumora/MarkerGeometry.h>
#include <renderer/lumora/PhongMaterial.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshGenerators.h>
#include <Lumora/gui/SpirVShaderProgram.h>

namespace tvk::lumora {

void BallCursor::createMesh(const Lumora::LayerManager& layerManager)
{
    auto* program = createShaderPair(*this, "multiview.phong");
    m_mesh->objectName = "Cursor Mesh";
    Lumora::MeshGenerators::createSphereMesh(m_mesh.get(), 24, 24, 1.0f, glm::mat4(1.0f));
    auto* material = createChild<Lumora::Material>();
    material->shaderProgram = program;
    material->setUBO(3, 0, m_colorBuffer, 0);
    attach(material, layerManager, "FocusPlaneAndCursor");
}

void BallCursor::setColor(const ColorData& color)
{
    PhongData data;
    data.ambient = glm::vec4(color.red, color.green, color.blue, 1.0f);
    data.diffuse = data.ambient;
    // The highlight is white whatever the cursor's colour.
    data.specular = glm::vec4(1.0f);
    data.shininess = 100.0f;
    data.hasTexture = 0;
    data.evGain = 0.0f;
    data.contrast = 0.5f;
    // Size in bytes: three vec4 (48) and four scalars of 4 bytes (16).
    m_colorBuffer->size = 64;
    m_colorBuffer->data = data.bytes();
}

} // namespace tvk::lumora
