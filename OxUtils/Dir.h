#pragma once

#include <filesystem>
#include <string>

namespace OxUtils {

// A directory path value. Texts taken and returned are UTF-8; returned paths use forward slashes.
class Dir
{
public:
    Dir() = default;
    // A trailing separator is dropped: "/media/" is held as "/media"; a root stays the root.
    // `flags` is reserved; every caller passes 0 and nothing reads it.
    Dir(const std::string& utf8Path, int flags = 0);
    Dir(const char* utf8Path, int flags = 0);
    Dir(const std::filesystem::path& path, int flags = 0);

    // The parent directory (a root's parent is the root); an empty Dir, logged as critical, for a
    // single relative component.
    Dir parent() const;
    // This directory joined with `fileName`, made absolute against the working directory with
    // "." and ".." resolved (links are not).
    std::string absoluteFilePath(const std::string& fileName) const;

    const std::filesystem::path& path() const { return m_path; }
    // The path as UTF-8 with forward slashes.
    std::string toString() const;
    bool isEmpty() const { return m_path.empty(); }
    int flags() const { return m_flags; }

    // The directory of the running executable; empty when its path cannot be found.
    static Dir applicationDir();

private:
    std::filesystem::path m_path;
    int m_flags = 0;
};

} // namespace OxUtils
