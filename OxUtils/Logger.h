#pragma once

#include <spdlog/logger.h>

#include <functional>
#include <memory>
#include <string>

namespace OxUtils {

using LoggerFactory = std::function<std::shared_ptr<spdlog::logger>(const std::string& name, int level)>;

// When set, createLogger hands every request to it and does nothing else. Empty at start.
extern LoggerFactory loggerFactory;

// A logger named `name` at `level` (spdlog's numbers: 0 trace ... 6 off). A logger of that name
// in spdlog's registry is returned unchanged, level included. Otherwise a new, unregistered
// logger is made each call, writing to the debugger (while one is attached) and to stdout.
std::shared_ptr<spdlog::logger> createLogger(const std::string& name, int level);

} // namespace OxUtils
