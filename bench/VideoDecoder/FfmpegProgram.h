#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Runs the ffmpeg program on a clip the way its users time a decoder: every picture decoded with
// `threads` codec threads and nothing written (`ffmpeg -threads N -i clip -f null -`). Returns
// the wall time in seconds, process start included; throws when ffmpeg fails.
inline double ffmpegProgramSeconds(const std::string& clip, int threads)
{
    const std::string command = fmt::format(
        "ffmpeg -nostdin -hide_banner -loglevel error -threads {} -i '{}' -f null -", threads, clip);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("ffmpeg failed: " + command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
