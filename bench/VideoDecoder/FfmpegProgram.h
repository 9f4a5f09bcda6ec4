#pragma once

#include <bench/VideoDecoder/PeerComparison.h>
#include <renderer/lumora/VideoDecoder.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

// The ffmpeg program as the decoder's peer: it decodes every picture of a clip with the decoder's
// codec threads and writes nothing (`ffmpeg -threads N -i clip -f null -`), the way its users
// time a decoder.
inline std::string ffmpegProgramName()
{
    return fmt::format("ffmpeg -threads {}", tvk::lumora::VideoDecoder::codecThreads());
}

// Runs the ffmpeg program on `clip` once an iteration, its wall time (process start included)
// added to the comparison under `ffmpegProgramName`. Throws when ffmpeg fails.
inline void timeFfmpegProgram(benchmark::State& state, const std::string& clip, int64_t pictures)
{
    const std::string command =
        fmt::format("ffmpeg -nostdin -hide_banner -loglevel error -threads {} -i '{}' -f null -",
                    tvk::lumora::VideoDecoder::codecThreads(), clip);
    PeerComparison::instance().timeEach(state, ffmpegProgramName(), [&] {
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("ffmpeg failed: " + command);
        return pictures;
    });
}
