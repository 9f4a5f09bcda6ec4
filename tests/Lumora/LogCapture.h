/*
 * Builds a spdlog logger over a string stream held by the object, so tests can read back what was
 * logged as plain text. On request the constructor makes it the process-wide default and the
 * destructor puts the former one back, so nested captures must end in reverse order.
 */
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

// Collects log lines as "level: message\n", either through its own logger or, while alive,
// in place of spdlog's default logger.
class LogCapture
{
public:
    explicit LogCapture(bool replaceDefault = false)
        : m_logger(std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_st>(m_stream)))
    {
        m_logger->set_pattern("%l: %v");
        m_logger->set_level(spdlog::level::trace);
        if (replaceDefault) {
            m_previousDefault = spdlog::default_logger();
            spdlog::set_default_logger(m_logger);
        }
    }

    ~LogCapture()
    {
        if (m_previousDefault)
            spdlog::set_default_logger(m_previousDefault);
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::shared_ptr<spdlog::logger>& logger() const { return m_logger; }
    std::string text() const { return m_stream.str(); }
    void clear() { m_stream.str({}); }

private:
    // Must stay declared before m_logger: members are initialised in declaration order, and the
    // sink keeps a reference to this stream.
    std::ostringstream m_stream;
    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<spdlog::logger> m_previousDefault;
};
