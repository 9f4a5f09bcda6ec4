/*
 * Maps a stereo path to its shader subfolder; Multiview adds none.
 */
#include "StereoViewPath.h"

namespace Lumora::Render {

const char* stereoViewPathFolder(StereoViewPath path)
{
    return path == StereoViewPath::Layered ? "layered/" : "";
}

} // namespace Lumora::Render
