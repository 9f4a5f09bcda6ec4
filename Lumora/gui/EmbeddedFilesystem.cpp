/*
 * Builds a directory tree and a flat path index over blobs linked into the program, then answers
 * lookups by path. The constructor makes two passes, directories before files, so that a file's
 * parent exists when the file is added. The index points at entries inside the directories' maps,
 * and files keep the blobs' pointers instead of copies, so the bytes must outlive the filesystem.
 */
#include "EmbeddedFilesystem.h"

#include <Lumora/gui/EmbeddedData.h>

namespace Lumora {

std::pair<EmbeddedFilesystem::Directory*, const EmbeddedFilesystem::Entry*>
EmbeddedFilesystem::Directory::addSubdirectory(const std::string& name)
{
    // List and map elements keep their addresses as more are added, so both returned pointers stay
    // valid. The constructor calls this once per directory path.
    Directory& directory = directories.emplace_back();
    const auto [it, inserted] = index.emplace(name, Entry{&directory, false});
    return {&directory, &it->second};
}

const EmbeddedFilesystem::Entry* EmbeddedFilesystem::Directory::addFile(const std::string& name,
                                                                        const unsigned char* begin,
                                                                        const unsigned char* end)
{
    File& file = files.emplace_back(File{begin, end});
    // An existing name keeps its entry, so for a repeated path the first blob is the one found.
    const auto [it, inserted] = index.emplace(name, Entry{&file, true});
    return &it->second;
}

EmbeddedFilesystem::EmbeddedFilesystem(std::span<const EmbeddedData::Blob> blobs)
    : m_rootEntry{&m_root, false}
{
    m_index.emplace("", &m_rootEntry);
    // Directories first, each under its parent, in the order their files name them.
    std::map<std::string, Directory*> directories{{"", &m_root}};
    for (const EmbeddedData::Blob& blob : blobs) {
        const std::string path = blob.path;
        // For "a/b/c.spv" this adds "a" and then "a/b". Parents must come first, because at()
        // below throws for an unknown path.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string dir = path.substr(0, slash);
            if (directories.count(dir))
                continue;
            const std::size_t parentEnd = dir.rfind('/');
            Directory* parent = directories.at(parentEnd == std::string::npos ? "" : dir.substr(0, parentEnd));
            const auto [directory, entry] =
                parent->addSubdirectory(parentEnd == std::string::npos ? dir : dir.substr(parentEnd + 1));
            directories.emplace(dir, directory);
            m_index.emplace(dir, entry);
        }
    }
    for (const EmbeddedData::Blob& blob : blobs) {
        const std::string path = blob.path;
        const std::size_t slash = path.rfind('/');
        Directory* parent = directories.at(slash == std::string::npos ? "" : path.substr(0, slash));
        // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name, placed in the
        // root.
        const Entry* entry = parent->addFile(path.substr(slash + 1), blob.begin, blob.end);
        m_index.emplace(path, entry);
    }
}

const EmbeddedFilesystem& EmbeddedFilesystem::shaders()
{
    // A local static is built once even when several threads arrive together.
    static const EmbeddedFilesystem filesystem(EmbeddedData::shaderFiles());
    return filesystem;
}

const EmbeddedFilesystem& EmbeddedFilesystem::fonts()
{
    static const EmbeddedFilesystem filesystem(EmbeddedData::fontFiles());
    return filesystem;
}

std::string normalizeResourcePath(std::string path)
{
    std::size_t leading = 0;
    while (leading < path.size() && path[leading] == '/')
        ++leading;
    path.erase(0, leading);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // Searches again from the same position, since the slash left over may start another pair:
    // "a///b" becomes "a//b", then "a/b".
    for (std::size_t doubled = path.find("//"); doubled != std::string::npos; doubled = path.find("//", doubled))
        path.erase(doubled, 1);
    return path;
}

const EmbeddedFilesystem::Entry* embeddedResource(const EmbeddedFilesystem& filesystem, std::string path)
{
    // A path of slashes alone becomes "" and finds the root, so the result may be a directory.
    const auto it = filesystem.index().find(normalizeResourcePath(std::move(path)));
    return it == filesystem.index().end() ? nullptr : it->second;
}

} // namespace Lumora
