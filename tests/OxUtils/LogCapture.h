/*
 * Lets a test read what the code under test logs through spdlog's default logger. The object must
 * exist before the logging call.
 */
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

// Replaces spdlog's default logger for the lifetime of the object and records what it writes.
class LogCapture
{
public:
    LogCapture() : m_previous(spdlog::default_logger())
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream);
        // Gives lines such as "[warning] [OxUtils::File::readAll] ...", which the tests search
        // for.
        sink->set_pattern("[%l] [%!] %v");
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture()
    {
        // The sink writes to m_stream, so spdlog must let go of this logger before that member is
        // destroyed.
        spdlog::drop("capture");
        spdlog::set_default_logger(m_previous);
    }

    std::string text() const { return m_stream.str(); }

private:
    std::shared_ptr<spdlog::logger> m_previous;
    std::ostringstream m_stream;
};
