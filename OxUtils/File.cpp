#include <OxUtils/File.h>

#include <OxUtils/Logging.h>

#include <filesystem>
#include <system_error>

namespace OxUtils {

namespace {

bool isSpecial(std::filesystem::file_type type)
{
    using Type = std::filesystem::file_type;
    return type == Type::fifo || type == Type::character || type == Type::block || type == Type::socket ||
           type == Type::unknown;
}

void warnTooLarge(const std::string& path)
{
    OX_WARN(spdlog::default_logger(), "OxUtils::File::readAll", "{} is larger than {} bytes: not read", path,
            File::MaxReadSize);
}

// Reads from the current position to the end of the stream, at most one byte past the bound;
// used when the size is unknown.
ByteArray readToEnd(std::fstream& stream, const std::string& path)
{
    ByteArray bytes;
    char chunk[64 * 1024];
    while (stream.read(chunk, sizeof(chunk)) || stream.gcount() > 0) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(chunk);
        bytes.insert(bytes.end(), first, first + stream.gcount());
        if (bytes.size() > File::MaxReadSize) {
            warnTooLarge(path);
            return {};
        }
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
    // Opening a FIFO blocks until a writer comes, and a device can be read without end.
    std::error_code error;
    if (isSpecial(std::filesystem::status(m_path, error).type())) {
        OX_WARN(spdlog::default_logger(), "OxUtils::File::open", "{} is not a regular file: not opened",
                m_path);
        m_stream.setstate(std::ios::failbit);
        return false;
    }
    m_stream.open(m_path, mode);
    // Linux opens a directory for reading and only fails the reads: that is no file to read.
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
        // A file removed since it was opened reports no size: read until the stream ends instead.
        return readToEnd(m_stream, m_path);
    }
    if (size == 0)
        return {};
    if (size > MaxReadSize) {
        warnTooLarge(m_path);
        return {};
    }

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
