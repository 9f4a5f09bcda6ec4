/*
 * Makes shader programs from SPIR-V file pairs, whose folder follows one process-wide stereo path.
 */
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/SpirVShaderProgram.h>

#include <fmt/format.h>

#include <atomic>

namespace tvk::lumora {

namespace {

// Atomic, so that a read on one thread and a store on another do not race. A later store leaves
// programs already made with their old file names.
std::atomic<Lumora::Render::StereoViewPath> pairPath{Lumora::Render::StereoViewPath::Multiview};

} // namespace

Lumora::SpirVShaderProgram* createShaderPair(OxFoundation::Object& parent, const std::string& name)
{
    auto* program = parent.createChild<Lumora::SpirVShaderProgram>();
    const char* folder = Lumora::Render::stereoViewPathFolder(shaderPairPath());
    program->vertexShader = fmt::format("lumora/shaders/{}{}.vert.spv", folder, name);
    program->fragmentShader = fmt::format("lumora/shaders/{}{}.frag.spv", folder, name);
    return program;
}

Lumora::Render::StereoViewPath shaderPairPath()
{
    return pairPath.load();
}

void setShaderPairPath(Lumora::Render::StereoViewPath path)
{
    pairPath.store(path);
}

} // namespace tvk::lumora
