#include <OxUtils/InParts.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace OxUtils {

unsigned partsFor(std::size_t count, std::size_t minimum)
{
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::clamp<std::size_t>(count / std::max<std::size_t>(minimum, 1), 1, threads));
}

void inParts(std::size_t count, unsigned parts,
             const std::function<void(unsigned index, std::size_t begin, std::size_t end)>& part)
{
    parts = std::max(parts, 1u);
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (unsigned i = 1; i < parts; ++i)
        helpers.emplace_back(part, i, count * i / parts, count * (i + 1) / parts);
    part(0, 0, count / parts);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace OxUtils
