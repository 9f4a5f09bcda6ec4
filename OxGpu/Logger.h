#pragma once

#include <spdlog/spdlog.h>

#include <functional>
#include <memory>
#include <string>

namespace OxGpu {

// Optional maker of the "OxGpu" logger; empty unless someone sets it before the first use.
extern std::function<std::shared_ptr<spdlog::logger>(const std::string&)> loggerFactory;

// The one logger of the GPU abstraction, made on first use and kept for the rest of the run.
std::shared_ptr<spdlog::logger> logger();
// The factory, else the registry's "OxGpu", else a new unregistered logger at the default level.
std::shared_ptr<spdlog::logger> createLogger();

} // namespace OxGpu
