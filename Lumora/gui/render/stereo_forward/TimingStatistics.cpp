#include "TimingStatistics.h"

namespace Lumora {

void StereoForwardAlgorithm::TimingStatistics::addSample(const FrameTimings& sample)
{
    samples[next] = sample;
    last = next;
    next = (next + 1) % ringSize;

    FrameTimings result{};
    for (size_t k = 0; k < 4; ++k) {
        uint64_t sum = 0;
        for (const FrameTimings& s : samples)
            sum += s[k];
        result[k] = sum / ringSize;
    }
    // An unchanged value emits nothing; a bound property throws even then.
    averages.set(result);
}

} // namespace Lumora
