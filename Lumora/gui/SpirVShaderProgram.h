#pragma once

#include <Lumora/gui/ShaderProgram.h>

namespace Lumora {

// Reads each stage from the SPIR-V file its path property names (relative paths from the
// working directory). A file that cannot be opened leaves its stage empty, with a warning.
class SpirVShaderProgram : public ShaderProgram
{
public:
    bool loadShader() override;
};

} // namespace Lumora
