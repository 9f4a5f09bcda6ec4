#pragma once

#include <cstddef>
#include <functional>

namespace OxUtils {

// How many parts of at least `minimum` items `count` items make, at most one per hardware
// thread and at least one.
unsigned partsFor(std::size_t count, std::size_t minimum);

// Splits [0, count) into `parts` consecutive ranges and runs part(index, begin, end) for each,
// the first on the calling thread and every other on a thread of its own; returns when all have.
void inParts(std::size_t count, unsigned parts,
             const std::function<void(unsigned index, std::size_t begin, std::size_t end)>& part);

} // namespace OxUtils
