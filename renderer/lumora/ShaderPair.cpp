#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/render/StereoViewPath.h>

#include <fmt/format.h>

namespace tvk::lumora {

Lumora::SpirVShaderProgram* createShaderPair(OxFoundation::Object& parent, const std::string& name)
{
    auto* program = parent.createChild<Lumora::SpirVShaderProgram>();
    const char* folder = Lumora::Render::stereoViewPathFolder(Lumora::Render::stereoViewPath());
    program->vertexShader = fmt::format("lumora/shaders/{}{}.vert.spv", folder, name);
    program->fragmentShader = fmt::format("lumora/shaders/{}{}.frag.spv", folder, name);
    return program;
}

} // namespace tvk::lumora
