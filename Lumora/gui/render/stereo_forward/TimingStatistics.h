#pragma once

#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <bindings/Property.h>

#include <array>
#include <cstdint>

namespace Lumora {

// Running averages of the last ten frames' timings, for a user interface that shows smoothed
// frame times. Slots not filled yet count as zero, so the first ten averages start low.
class StereoForwardAlgorithm::TimingStatistics
{
public:
    static constexpr uint64_t ringSize = 10;

    // Stores the sample and publishes the new averages of the first four durations; the fifth
    // average is always 0. Throws OxBindings::ReadOnlyProperty when averages is bound.
    void addSample(const FrameTimings& sample);

    OxBindings::Property<FrameTimings> averages{FrameTimings{}};
    uint64_t next{0};
    uint64_t last{0};
    std::array<FrameTimings, ringSize> samples{};
};

} // namespace Lumora
