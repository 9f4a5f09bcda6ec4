#pragma once

#include <OxUtils/ByteArray.h>

#include <cstdint>
#include <fstream>
#include <ios>
#include <string>

namespace OxUtils {

// A file opened by path and read whole. Not locked: one thread at a time.
class File
{
public:
    // `flags` is reserved; every caller passes 0 and nothing reads it.
    explicit File(std::string path, int flags = 0);
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Larger files are not read: a bad path must not take the process's memory.
    static constexpr std::uint64_t MaxReadSize = std::uint64_t(2) << 30;

    // Closes an open stream first (flushing it), then opens the path with `mode`. Only a regular
    // file (or a path yet to be created) opens: a directory does not, and a device or FIFO is
    // refused with a warning, as reading it could block or never end.
    bool open(std::ios::openmode mode);
    // True for an existing regular file (links followed); false for directories and missing paths.
    bool exists() const;
    // The whole file from its beginning; empty when the file is not open or empty, and empty with
    // a warning when it holds more than MaxReadSize bytes. A read that ends early returns only
    // the bytes read, with a warning.
    ByteArray readAll();

    const std::string& path() const { return m_path; }
    int flags() const { return m_flags; }

private:
    std::string m_path;
    std::fstream m_stream;
    int m_flags = 0;
};

} // namespace OxUtils
