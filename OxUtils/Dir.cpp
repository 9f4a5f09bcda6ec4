/*
 * Holds a directory path in one normal form, without a trailing separator, and derives parents,
 * absolute file paths and the executable's directory from it. Every constructor that takes a path
 * ends in the std::filesystem::path one, which does the trimming, and text leaves through
 * withForwardSlashes.
 */
#include <OxUtils/Dir.h>

#include <OxUtils/ExecutablePath.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace OxUtils {

namespace {

std::string withForwardSlashes(std::string text)
{
    // On Linux a backslash is an ordinary character that generic_u8string leaves alone, so it is
    // replaced by hand.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::filesystem::path withoutTrailingSeparator(std::filesystem::path path)
{
    // A trailing separator shows as an empty filename. For "/" parent_path returns "/" again,
    // which keeps the root.
    if (!path.empty() && path.filename().empty())
        return path.parent_path();
    return path;
}

} // namespace

// Going through u8string makes the path class read the bytes as UTF-8.
Dir::Dir(const std::string& utf8Path, int flags)
    : Dir(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())), flags)
{
}

// A null pointer gives an empty Dir, as constructing a std::string from null is undefined.
Dir::Dir(const char* utf8Path, int flags) : Dir(std::string(utf8Path ? utf8Path : ""), flags) {}

Dir::Dir(const std::filesystem::path& path, int flags)
    : m_path(withoutTrailingSeparator(path)), m_flags(flags)
{
}

std::string Dir::toString() const
{
    const auto text = m_path.generic_u8string();
    return withForwardSlashes(std::string(text.begin(), text.end()));
}

Dir Dir::parent() const
{
    if (m_path.has_parent_path())
        return Dir(m_path.parent_path());
    OX_CRITICAL(spdlog::default_logger(), "OxUtils::Dir::parent", "Parent path not found for {}", toString());
    return Dir();
}

// An absolute `fileName` replaces this directory in the join. For "/a/b" and "..", the joined
// "/a/b/.." normalises to "/a/" and is returned as "/a".
std::string Dir::absoluteFilePath(const std::string& fileName) const
{
    const std::filesystem::path name(std::u8string(fileName.begin(), fileName.end()));
    std::error_code error;
    // Without a working directory (it was removed) the joined path stays relative.
    auto absolute = std::filesystem::absolute(m_path / name, error);
    if (error)
        absolute = m_path / name;
    // A name that ends on a directory ("..", "", "sub/") leaves a trailing separator behind
    // normalisation; directory paths here never carry one.
    absolute = withoutTrailingSeparator(absolute.lexically_normal());
    const auto text = absolute.generic_u8string();
    return withForwardSlashes(std::string(text.begin(), text.end()));
}

Dir Dir::applicationDir()
{
    const std::int32_t needed = executablePath(nullptr, 0, nullptr);
    if (needed < 0)
        return Dir();
    // The extra byte holds the terminating zero, without which executablePath writes nothing.
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    const std::int32_t length = executablePath(buffer.data(), buffer.size(), nullptr);
    if (length < 0)
        return Dir();
    return Dir(
        std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path());
}

} // namespace OxUtils
