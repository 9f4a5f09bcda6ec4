/*
 * Hands out spdlog loggers and gives the ones it builds a sink for an attached debugger. A request
 * goes to loggerFactory when one is set, then to spdlog's registry, and failing both a logger is
 * built on DebuggerSink and a coloured stdout sink. loggerFactory is read without a lock, so set
 * it before loggers are requested.
 */
#include <OxUtils/Logger.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace OxUtils {

LoggerFactory loggerFactory;

namespace {

bool tracerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 10 characters long, so substr(10) leaves the blank and the number; stoi
        // skips the blank, and 0 means no tracer.
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    }
    return false;
}

// Linux has no debugger output channel: while a debugger (any tracer) is attached, records go to
// stderr, where the debugger's console shows them. The tracer check reads /proc, so its answer
// is kept for a second.
class DebuggerSink final : public spdlog::sinks::base_sink<std::mutex>
{
protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        // base_sink calls this with its mutex held, so the two members need no lock of their own.
        const auto now = std::chrono::steady_clock::now();
        if (now >= m_nextCheck) {
            m_attached = tracerAttached();
            m_nextCheck = now + std::chrono::seconds(1);
        }
        if (!m_attached)
            return;
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        std::fwrite(formatted.data(), 1, formatted.size(), stderr);
    }

    void flush_() override { std::fflush(stderr); }

private:
    std::chrono::steady_clock::time_point m_nextCheck{};
    bool m_attached = false;
};

} // namespace

std::shared_ptr<spdlog::logger> createLogger(const std::string& name, int level)
{
    if (loggerFactory)
        return loggerFactory(name, level);
    if (auto registered = spdlog::get(name))
        return registered;

    auto debuggerSink = std::make_shared<DebuggerSink>();
    auto consoleSink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
    auto logger = std::make_shared<spdlog::logger>(name, spdlog::sinks_init_list{debuggerSink, consoleSink});
    // The cast below needs a value within the enum: 9 becomes 6 (off), -1 becomes 0 (trace).
    const int clamped =
        std::clamp(level, static_cast<int>(spdlog::level::trace), static_cast<int>(spdlog::level::off));
    logger->set_level(static_cast<spdlog::level::level_enum>(clamped));
    return logger;
}

} // namespace OxUtils
