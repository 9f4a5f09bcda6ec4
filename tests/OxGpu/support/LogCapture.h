#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

namespace OxGpuTest {

// Records what a logger writes while the capture lives (the "OxGpu" logger by default).
class LogCapture
{
public:
    // `pattern` is spdlog's: "%!" records only the function names the lines were logged for.
    explicit LogCapture(std::shared_ptr<spdlog::logger> logger = {}, const std::string& pattern = "%l: %v");
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every record in the pattern ("<level>: <message>" by default), oldest first.
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
    int count(const std::string& text) const;

private:
    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    spdlog::level::level_enum m_previousLevel;
};

} // namespace OxGpuTest
