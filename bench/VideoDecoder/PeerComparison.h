#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Times of our code and of a peer, taken by the benchmarks of one run and compared at its end:
// each benchmark adds the seconds of every iteration under its name, and the ratio of the
// medians says how fast ours is against the peer (1.0: as fast; below: slower).
class PeerComparison
{
public:
    static PeerComparison& instance()
    {
        static PeerComparison comparison;
        return comparison;
    }

    void add(const std::string& name, double seconds) { m_seconds[name].push_back(seconds); }

    // Runs `decode` (which returns the pictures it decoded) once an iteration of a benchmark with
    // manual time, adding each iteration's seconds under `name`.
    template <typename Decode>
    void timeEach(benchmark::State& state, const std::string& name, const Decode& decode)
    {
        int64_t pictures = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            pictures += decode();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            add(name, seconds);
        }
        state.SetItemsProcessed(pictures);
    }

    // NaN when nothing was added under the name (its benchmark was filtered out).
    double median(const std::string& name) const
    {
        const auto found = m_seconds.find(name);
        if (found == m_seconds.end() || found->second.empty())
            return std::nan("");
        std::vector<double> seconds = found->second;
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }

    // Prints "<ours> against <peer>: <peer time / our time>x", for equal work on both sides.
    void printSpeedRatio(const std::string& ours, const std::string& peer) const
    {
        const double ratio = median(peer) / median(ours);
        if (!std::isnan(ratio))
            std::printf("%s against %s: %.2fx (medians %.3f s and %.3f s)\n", ours.c_str(), peer.c_str(),
                        ratio, median(ours), median(peer));
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
};
