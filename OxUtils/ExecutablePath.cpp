/*
 * Reads the /proc/self/exe link into a growing local string and copies the result out only when it
 * fits whole.
 */
#include <OxUtils/ExecutablePath.h>

#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace OxUtils {

std::int32_t executablePath(char* buffer, std::size_t capacity, std::int32_t* directoryLength)
{
    // readlink truncates silently, so grow until the result leaves room to spare.
    std::string path(260, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0)
            return -1;
        // A completely filled buffer may mean truncation: a 300-byte path fills 260 bytes, then
        // fits after doubling to 520.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        // Stops before doubling could exceed the int32_t length that is returned.
        if (path.size() > std::numeric_limits<std::int32_t>::max() / 2)
            return -1;
        path.resize(path.size() * 2);
    }

    const auto length = static_cast<std::int32_t>(path.size());
    // Strictly greater, to leave room for the terminating zero.
    if (buffer && capacity > path.size()) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        if (directoryLength)
            *directoryLength = static_cast<std::int32_t>(path.rfind('/'));
    }
    return length;
}

} // namespace OxUtils
