/*
 * Builds the picture cursor: an upright flat grid whose material binds a texture and the cursor's
 * colour buffer. The constructor creates the mesh before it listens to cursorTexture, because the
 * handler uses the texture made there. Later changes only set another path on that same texture,
 * so the material's binding stays as it is until the destructor removes it.
 */
#include <renderer/lumora/BillboardCursor.h>

#include <renderer/lumora/MarkerGeometry.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshGenerators.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/Texture2D.h>

#include <glm/mat4x4.hpp>

namespace tvk::lumora {

namespace {

const char* texturePath(BillboardCursor::CursorTexture value)
{
    switch (value) {
    case BillboardCursor::CrossHair:
        return "assets/cursor_billboard_crosshair.png";
    case BillboardCursor::Dot:
        return "assets/cursor_billboard_dot.png";
    case BillboardCursor::Default:
        // Shares the plain picture below with any value outside the enum.
        break;
    }
    return "assets/cursor_billboard.png";
}

} // namespace

BillboardCursor::BillboardCursor(const Lumora::LayerManager& layerManager)
{
    createMesh(layerManager);
    cursorTexture.valueChanged().connect([this](const CursorTexture& value) { setTexture(value); });
}

BillboardCursor::~BillboardCursor()
{
    // The material outlives the texture (object children go last).
    m_material->setTexture(4, 0, nullptr);
}

void BillboardCursor::createMesh(const Lumora::LayerManager& layerManager)
{
    auto* program = createShaderPair(*this, "billboard");
    m_mesh->objectName = "Billboard Mesh";
    // Stands the x-z grid up into the x-y plane (-90 degrees about x).
    const glm::mat4 upright(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0),
                            glm::vec4(0, 0, 0, 1));
    // The matrix is given by columns: the grid point (1, 0, 1) goes to (1, 1, 0).
    Lumora::MeshGenerators::createPlaneMesh(m_mesh.get(), 12.0f, 12.0f, {2, 2}, upright);
    m_material = createChild<Lumora::Material>();
    m_material->shaderProgram = program;
    m_texture = std::make_unique<Lumora::Texture2D>();
    m_texture->objectName = "Model Texture";
    // Matches the initial value of cursorTexture, which is set before anything is connected and so
    // never reaches setTexture().
    m_texture->setPath(texturePath(Default));
    m_material->setTexture(4, 0, m_texture.get());
    m_material->setUBO(3, 0, m_colorBuffer, 0);
    attach(m_material, layerManager, "CursorBillboard");
}

void BillboardCursor::setTexture(CursorTexture value)
{
    m_texture->setPath(texturePath(value));
}

} // namespace tvk::lumora
