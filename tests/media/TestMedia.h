#pragma once

#include <string>

namespace VistrelTestMedia {

// The absolute path of a file that tests/media/make-media.sh makes, made first when it is missing
// or older than the script. Throws std::runtime_error when the script fails.
std::string path(const std::string& name);

} // namespace VistrelTestMedia
