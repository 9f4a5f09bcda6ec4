#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/SpirVShaderProgram.h>

#include <fmt/format.h>

namespace tvk::lumora {

Lumora::SpirVShaderProgram* createShaderPair(OxFoundation::Object& parent, const std::string& name)
{
    auto* program = parent.createChild<Lumora::SpirVShaderProgram>();
    program->vertexShader = fmt::format("lumora/shaders/{}.vert.spv", name);
    program->fragmentShader = fmt::format("lumora/shaders/{}.frag.spv", name);
    return program;
}

} // namespace tvk::lumora
