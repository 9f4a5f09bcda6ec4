/*
 * Compares reflected resource layouts and folds the descriptor sets declared by several shader
 * stages into one list. Equality walks sets, bindings and push-constant ranges in step, so it
 * depends on their order, which the merge makes uniform for sets and bindings. The merge sorts a
 * copy by set number, then tests each neighbouring pair in full before touching it, so a conflict
 * never leaves a set half merged. The caller's vector is replaced once, at the end.
 */
#include <Lumora/gui/ResourceFormat.h>

#include <fmt/format.h>

#include <algorithm>

namespace Lumora {

namespace {

bool layoutEqual(const ResourceBinding& a, const ResourceBinding& b)
{
    return a.binding == b.binding && a.count == b.count && a.type == b.type && a.stages == b.stages;
}

bool layoutEqual(const ResourceSet& a, const ResourceSet& b)
{
    // Passing both end iterators makes a difference in length count as unequal. The same bindings
    // in another order are unequal too.
    return a.set == b.set &&
           std::equal(a.bindings.begin(), a.bindings.end(), b.bindings.begin(), b.bindings.end(),
                      [](const ResourceBinding& x, const ResourceBinding& y) { return layoutEqual(x, y); });
}

bool rangeEqual(const OxGpu::PushConstantRange& a, const OxGpu::PushConstantRange& b)
{
    return a.offset == b.offset && a.size == b.size && a.shaderStages == b.shaderStages;
}

const ResourceBinding* findBinding(const ResourceSet& set, uint32_t binding)
{
    const auto it = std::find_if(set.bindings.begin(), set.bindings.end(),
                                 [binding](const ResourceBinding& b) { return b.binding == binding; });
    return it == set.bindings.end() ? nullptr : &*it;
}

bool compatible(const ResourceSet& first, const ResourceSet& second)
{
    // Stages are not compared, since mergeInto unites them, and a binding number found only in
    // `second` is no conflict.
    return std::none_of(second.bindings.begin(), second.bindings.end(), [&first](const ResourceBinding& b) {
        const ResourceBinding* existing = findBinding(first, b.binding);
        return existing && (existing->count != b.count || existing->type != b.type);
    });
}

void mergeInto(ResourceSet& first, const ResourceSet& second)
{
    for (const ResourceBinding& b : second.bindings) {
        auto it = std::find_if(first.bindings.begin(), first.bindings.end(),
                               [&b](const ResourceBinding& x) { return x.binding == b.binding; });
        // A shared binding keeps the first declaration's flags and block; only stages are united,
        // so 0x1 and 0x10 give 0x11.
        if (it != first.bindings.end())
            it->stages |= b.stages;
        else
            first.bindings.push_back(b);
    }
}

} // namespace

bool ResourceFormat::operator==(const ResourceFormat& other) const
{
    return std::equal(resourceSets.begin(), resourceSets.end(), other.resourceSets.begin(),
                      other.resourceSets.end(),
                      [](const ResourceSet& a, const ResourceSet& b) { return layoutEqual(a, b); }) &&
           std::equal(pushConstantRanges.begin(), pushConstantRanges.end(), other.pushConstantRanges.begin(),
                      other.pushConstantRanges.end(), rangeEqual);
}

ResourceSetMergeResult mergeResourceSets(std::vector<ResourceSet>& sets)
{
    ResourceSetMergeResult result;
    std::vector<ResourceSet> merged = sets;
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ResourceSet& a, const ResourceSet& b) { return a.set < b.set; });

    size_t first = 0;
    // Writing the bound as first + 1 keeps an empty list from wrapping around, as size() - 1
    // would.
    while (first + 1 < merged.size()) {
        ResourceSet& a = merged[first];
        const ResourceSet& b = merged[first + 1];
        if (a.set != b.set) {
            ++first;
            continue;
        }
        if (compatible(a, b)) {
            mergeInto(a, b);
            // `first` stays put, so a third declaration of the same set number is folded in next.
            merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(first + 1));
            continue;
        }
        result.ok = false;
        result.errors.push_back(
                fmt::format("Found multiple incompatible descriptor sets with set number = {}", a.set));
        ++first;
    }

    for (ResourceSet& set : merged)
        std::stable_sort(set.bindings.begin(), set.bindings.end(),
                         [](const ResourceBinding& a, const ResourceBinding& b) { return a.binding < b.binding; });

    // The list is handed back even when ok is false, with the conflicting sets still in it.
    sets = std::move(merged);
    return result;
}

} // namespace Lumora
