#pragma once

#include <spdlog/spdlog.h>

// Log with the qualified function name spelled out: GCC's __func__ carries no class or
// namespace, and every record must name "Namespace::Class::method".
#define OX_LOG(logger, level, function, ...)                                                             \
    (logger)->log(spdlog::source_loc{__FILE__, __LINE__, function}, level, __VA_ARGS__)

#define OX_TRACE(logger, function, ...) OX_LOG(logger, spdlog::level::trace, function, __VA_ARGS__)
#define OX_DEBUG(logger, function, ...) OX_LOG(logger, spdlog::level::debug, function, __VA_ARGS__)
#define OX_INFO(logger, function, ...) OX_LOG(logger, spdlog::level::info, function, __VA_ARGS__)
#define OX_WARN(logger, function, ...) OX_LOG(logger, spdlog::level::warn, function, __VA_ARGS__)
#define OX_ERROR(logger, function, ...) OX_LOG(logger, spdlog::level::err, function, __VA_ARGS__)
#define OX_CRITICAL(logger, function, ...) OX_LOG(logger, spdlog::level::critical, function, __VA_ARGS__)
