/*
 * Makes and keeps the logger shared by the GPU code. The first logger() call runs createLogger()
 * and stores the result in a function-local static; later calls return that same pointer. A
 * factory therefore has to be set before that first call to have an effect.
 */
#include <OxGpu/Logger.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace OxGpu {

std::function<std::shared_ptr<spdlog::logger>(const std::string&)> loggerFactory;

namespace {

constexpr const char* loggerName = "OxGpu";

std::shared_ptr<spdlog::logger>& sharedLogger()
{
    static std::shared_ptr<spdlog::logger> instance;
    return instance;
}

bool debuggerAttached()
{
    // Where this file cannot be opened, the loop does not run and the answer is false.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 10 characters long, so substr(10) leaves whitespace and the number; stoi
        // skips the whitespace, and 0 means that no process is tracing.
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    }
    return false;
}

// Stands in for the debugger output: writes to standard error, only while a debugger traces us.
class DebuggerOutputSink : public spdlog::sinks::base_sink<std::mutex>
{
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        // Checked for each message, so a debugger attached in mid-run gets the output from then
        // on.
        if (!debuggerAttached())
            return;
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        std::fwrite(formatted.data(), 1, formatted.size(), stderr);
    }
    void flush_() override { std::fflush(stderr); }
};

} // namespace

std::shared_ptr<spdlog::logger> createLogger()
{
    if (loggerFactory)
        return loggerFactory(loggerName);
    // A logger the application registered under this name is used as it is, with its own sinks and
    // level.
    if (auto registered = spdlog::get(loggerName))
        return registered;
    auto debuggerSink = std::make_shared<DebuggerOutputSink>();
    auto consoleSink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
    return std::make_shared<spdlog::logger>(loggerName, spdlog::sinks_init_list{debuggerSink, consoleSink});
}

std::shared_ptr<spdlog::logger> logger()
{
    auto& instance = sharedLogger();
    if (!instance)
        instance = createLogger();
    return instance;
}

} // namespace OxGpu
