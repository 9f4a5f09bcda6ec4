#pragma once

#include <list>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace Lumora {

namespace EmbeddedData {
struct Blob;
}

// A read-only file system of files compiled into the program: one for the engine's shaders,
// one for the overlay's fonts. Built on first use, never changed afterwards, readable from
// any thread.
class EmbeddedFilesystem
{
public:
    struct File
    {
        const unsigned char* begin = nullptr;
        const unsigned char* end = nullptr;
        std::size_t size() const { return std::size_t(end - begin); }
    };

    struct Directory;

    struct Entry
    {
        const void* item = nullptr;
        bool isFile = false;
        const File* file() const { return isFile ? static_cast<const File*>(item) : nullptr; }
        const Directory* directory() const { return isFile ? nullptr : static_cast<const Directory*>(item); }
    };

    struct Directory
    {
        // Lists keep their elements' addresses, so entries can point into them.
        std::list<File> files;
        std::list<Directory> directories;
        std::map<std::string, Entry> index;

        std::pair<Directory*, const Entry*> addSubdirectory(const std::string& name);
        const Entry* addFile(const std::string& name, const unsigned char* begin, const unsigned char* end);
    };

    // Full paths ("shaders/stereo/stereo-fsq.frag.spv", the root under "") to their entries.
    using Index = std::map<std::string, const Entry*>;

    static const EmbeddedFilesystem& shaders();
    static const EmbeddedFilesystem& fonts();

    const Index& index() const { return m_index; }

    EmbeddedFilesystem(const EmbeddedFilesystem&) = delete;
    EmbeddedFilesystem& operator=(const EmbeddedFilesystem&) = delete;

private:
    // Entries point into the object itself, so it is built in place and never moved.
    explicit EmbeddedFilesystem(std::span<const EmbeddedData::Blob> blobs);

    Directory m_root;
    Entry m_rootEntry;
    Index m_index;
};

// Drops leading and trailing slashes and folds runs of slashes; nothing else is rewritten.
std::string normalizeResourcePath(std::string path);

// The entry stored under the normalised path, or null.
const EmbeddedFilesystem::Entry* embeddedResource(const EmbeddedFilesystem& filesystem, std::string path);

} // namespace Lumora
