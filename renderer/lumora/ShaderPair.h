#pragma once

#include <Lumora/gui/render/StereoViewPath.h>

#include <string>

namespace OxFoundation {
class Object;
}

namespace Lumora {
class SpirVShaderProgram;
}

namespace tvk::lumora {

// Makes a program, owned by `parent`, from the application's SPIR-V pair "lumora/shaders/<name>.vert.spv"
// and "lumora/shaders/<name>.frag.spv", read relative to the working directory; on the layered
// stereo path the pair of the same name under "lumora/shaders/layered/".
Lumora::SpirVShaderProgram* createShaderPair(OxFoundation::Object& parent, const std::string& name);

// The stereo path whose shader variants createShaderPair reads: the one process-wide copy of a
// device decision. Scene objects (material presets, cursors, markers, loaded models) make their
// programs as they are built, away from any renderer, and a program reads its SPIR-V, which fixes
// its resource layout, when it is made. The presenter sets it from its renderer's decisions before
// it builds the scene; multiview until then.
Lumora::Render::StereoViewPath shaderPairPath();
void setShaderPairPath(Lumora::Render::StereoViewPath path);

} // namespace tvk::lumora
