#include <OxUtils/File.h>

#include <OxUtils/Logging.h>

#include <filesystem>
#include <system_error>

namespace OxUtils {

namespace {

// Reads from the current position to the end of the stream; used when the size is unknown.
ByteArray readToEnd(std::fstream& stream)
{
    ByteArray bytes;
    char chunk[64 * 1024];
    while (stream.read(chunk, sizeof(chunk)) || stream.gcount() > 0) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(chunk);
        bytes.insert(bytes.end(), first, first + stream.gcount());
    }
    return bytes;
}

} // namespace

File::File(std::string path, int flags) : m_path(std::move(path)), m_flags(flags) {}

File::~File()
{
    try {
        if (m_stream.is_open()) {
            m_stream.flush();
            m_stream.close();
        }
    } catch (...) {
        OX_WARN(spdlog::default_logger(), "OxUtils::File::~File",
                "Exception caught when destroying file handle, path: {}", m_path);
    }
}

bool File::open(std::ios::openmode mode)
{
    if (m_stream.is_open()) {
        m_stream.flush();
        m_stream.close();
    }
    m_stream.open(m_path, mode);
    // Linux opens a directory for reading and only fails the reads: that is no file to read.
    std::error_code error;
    if (m_stream.is_open() && std::filesystem::is_directory(m_path, error)) {
        m_stream.close();
        m_stream.setstate(std::ios::failbit);
    }
    return m_stream.is_open();
}

bool File::exists() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(m_path, error);
}

ByteArray File::readAll()
{
    if (!m_stream.is_open())
        return {};

    m_stream.clear();
    m_stream.seekg(0, std::ios::beg);

    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    if (error) {
        // Pipes and special files report no size: read until the stream ends instead.
        return readToEnd(m_stream);
    }
    if (size == 0)
        return {};

    ByteArray bytes(size);
    m_stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    const auto got = static_cast<std::size_t>(m_stream.gcount());
    if (got < size) {
        // The file shrank or the read failed: zero padding would pass as file content.
        OX_WARN(spdlog::default_logger(), "OxUtils::File::readAll", "Short read of {}: got {} of {} bytes",
                m_path, got, size);
        bytes.resize(got);
    }
    return bytes;
}

} // namespace OxUtils
