#pragma once

#include <span>

// The files assembled into the program at build time (see shaders/CMakeLists.txt), in the
// order in which the resource store indexes them.
namespace Lumora::EmbeddedData {

struct Blob
{
    const char* path;
    const unsigned char* begin;
    const unsigned char* end;
};

std::span<const Blob> shaderFiles();
std::span<const Blob> fontFiles();

} // namespace Lumora::EmbeddedData
