/*
 * Resolves a test file's path and has the media script make it, at most once per name and process
 * after a success.
 */
#include <tests/media/TestMedia.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

namespace VistrelTestMedia {

std::string path(const std::string& name)
{
    static std::mutex mutex;
    static std::set<std::string> made;
    const std::string file = (std::filesystem::path(VISTREL_MEDIA_DIR) / name).string();
    std::lock_guard lock(mutex);
    // A name's first request runs the script even if the file exists; a failed one is not
    // remembered, so the next call tries again.
    if (made.contains(name))
        return file;
    // The script locks its output folder, so test processes running at once take turns.
    const std::string command = fmt::format("'{}' '{}' '{}'", VISTREL_MEDIA_SCRIPT, VISTREL_MEDIA_DIR, name);
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file))
        throw std::runtime_error(fmt::format("could not make the test file {} with {}", name, command));
    made.insert(name);
    return file;
}

} // namespace VistrelTestMedia
