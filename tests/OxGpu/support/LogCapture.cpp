/*
 * Captures a logger's output by adding a ring buffer sink and lowering the level to trace, then
 * undoes both on destruction. Searches go through lines(), which strips line endings.
 */
#include <tests/OxGpu/support/LogCapture.h>

#include <OxGpu/Logger.h>

#include <algorithm>

namespace OxGpuTest {

// The sink keeps the latest 4096 records; older ones are overwritten. The previous level is read
// before the body changes it.
LogCapture::LogCapture(std::shared_ptr<spdlog::logger> logger, const std::string& pattern)
    : m_logger(logger ? std::move(logger) : OxGpu::logger()),
      m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)), m_previousLevel(m_logger->level())
{
    m_sink->set_pattern(pattern);
    m_logger->sinks().push_back(m_sink);
    m_logger->set_level(spdlog::level::trace);
}

LogCapture::~LogCapture()
{
    auto& sinks = m_logger->sinks();
    // Removes this capture's sink alone, leaving the logger's others in place.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
    m_logger->set_level(m_previousLevel);
}

std::vector<std::string> LogCapture::lines() const
{
    std::vector<std::string> all = m_sink->last_formatted();
    for (std::string& line : all) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
    }
    return all;
}

bool LogCapture::contains(const std::string& text) const
{
    return count(text) > 0;
}

int LogCapture::count(const std::string& text) const
{
    const auto all = lines();
    return int(std::count_if(all.begin(), all.end(), [&text](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

} // namespace OxGpuTest
