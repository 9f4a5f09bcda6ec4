#pragma once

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

} // namespace tvk::lumora
