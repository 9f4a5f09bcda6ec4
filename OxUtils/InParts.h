#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace OxUtils {

// How many parts of at least `minimum` items `count` items make, at most one per hardware
// thread and at least one.
unsigned partsFor(std::size_t count, std::size_t minimum);

// Splits [0, count) into `parts` consecutive ranges and runs part(index, begin, end) for each,
// the first on the calling thread and every other on a thread of its own; returns when all have.
// Every thread started is joined before it returns or throws. The first exception thrown by a
// part, or by starting a thread, is rethrown on the calling thread once the others are done;
// parts already running are not cut short, and no part starts after a thread failed to start.
void inParts(std::size_t count, unsigned parts,
             const std::function<void(unsigned index, std::size_t begin, std::size_t end)>& part);

// How inParts, and other work handed to a thread of its own, start their helper threads:
// std::thread by default. Tests replace it to make a start fail; it is read without a lock, so it
// is only changed while no helper thread can be started.
using HelperStarter = std::function<std::thread(std::function<void()> body)>;
HelperStarter& helperStarter();

} // namespace OxUtils
