/*
 * Checks how bind group collections are matched, created, bound and released, with null pointers
 * in place of renderer, material and recorder. A program's resource format is searched for the
 * sets that serve given targets. Separately, a handler calls its create callback for a layout
 * handle and keeps the result in its collections under that handle. Binding and releasing work on
 * what is kept there, so a collection has to be created before a bind can have an effect. The
 * functions for handler lists pick a handler's layout by its set number.
 */
#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>

#include <OxGpuUtils/ResourceDeleter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lumora;
using namespace Lumora::Render::BuildingBlocks::BindGroups;

namespace {

ResourceBinding block(uint32_t binding, std::string typeName, uint32_t type = 6)
{
    ResourceBinding result;
    result.binding = binding;
    result.type = type;
    result.block.typeName = std::move(typeName);
    return result;
}

// The empty type name keeps it from matching a standard block, so it is found through the None
// target.
ResourceBinding texture(uint32_t binding)
{
    return block(binding, "", 1);
}

// Sets 0 (camera, entity), 2 (lights, a sampler), 3 (material, a texture, a camera).
ResourceFormat programFormat()
{
    ResourceFormat format;
    // With set 1 absent, a set's number differs from its position in the list: set 2 sits at
    // position 1.
    format.resourceSets = {
        {0, {block(0, "LumoraCamera"), block(1, "LumoraEntity", 8)}},
        {2, {block(0, "LumoraLights"), texture(1)}},
        {3, {block(0, "LumoraCamera"), texture(1), block(2, "type.LumoraMaterial"), block(3, "Extra")}},
    };
    return format;
}

struct TargetCase
{
    std::string name;
    std::vector<Render::StandardResourceType> targets;
    // Per match: set number and binding numbers.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> expected;
};

class FindResourceSets : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(FindResourceSets, MatchesTheBindingsOfTheTargets)
{
    const ResourceFormat format = programFormat();
    // The matches refer to sets inside format, which must outlive them.
    const auto matches = findResourceSetsForBindingsTarget(format, GetParam().targets);
    ASSERT_EQ(matches.size(), GetParam().expected.size());
    for (size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches[i].set.get().set, GetParam().expected[i].first);
        std::vector<uint32_t> bindings;
        for (const ResourceBinding& binding : matches[i].bindings)
            bindings.push_back(binding.binding);
        EXPECT_EQ(bindings, GetParam().expected[i].second) << "match " << i;
    }
}

using T = Render::StandardResourceType;
// Material and None together give set 3 three bindings: the texture at 1, the material at 2
// despite its "type." prefix, and the unknown block Extra at 3; its camera at 0 is left out. Set 0
// has no match and does not appear, and an empty target list matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Targets, FindResourceSets,
    ::testing::Values(TargetCase{"Lights", {T::Lights}, {{2, {0}}}},
                      TargetCase{"Entity", {T::Entity}, {{0, {1}}}},
                      TargetCase{"Camera", {T::Camera}, {{0, {0}}, {3, {0}}}},
                      TargetCase{"MaterialAndNone", {T::Material, T::None}, {{2, {1}}, {3, {1, 2, 3}}}},
                      TargetCase{"Nothing", {}, {}}),
    [](const auto& info) { return info.param.name; });

LayoutHandle layout(uint32_t index)
{
    return {index, 1};
}

// A handler whose create counts its calls and gives collections of two null bind groups.
struct CountingHandler
{
    // The callback keeps this object's address, so a copied or moved CountingHandler would count
    // into the original.
    explicit CountingHandler(uint32_t set = 0)
        : handler([this, set] {
              BindGroupHandler::Options options;
              options.set = set;
              options.create = [this](LayoutHandle, Renderer*, const Material*) {
                  ++creates;
                  Render::BindGroupCollection collection;
                  collection.bindGroups.resize(2);
                  return collection;
              };
              return options;
          }())
    {
    }
    int creates = 0;
    BindGroupHandler handler;
};

TEST(BindGroupHandler, CreateCollectionOncePerLayoutAndNeverForNull)
{
    CountingHandler counting;
    counting.handler.createCollection({}, nullptr, nullptr);
    EXPECT_EQ(counting.creates, 0);
    EXPECT_TRUE(counting.handler.collections.empty());

    counting.handler.createCollection(layout(4), nullptr, nullptr);
    counting.handler.createCollection(layout(4), nullptr, nullptr);
    EXPECT_EQ(counting.creates, 1);
    counting.handler.createCollection(layout(5), nullptr, nullptr);
    EXPECT_EQ(counting.creates, 2);
    EXPECT_EQ(counting.handler.collections.size(), 2u);

    // Same index, other generation: another layout.
    counting.handler.createCollection({4, 2}, nullptr, nullptr);
    EXPECT_EQ(counting.handler.collections.size(), 3u);
}

TEST(BindGroupHandler, EmptyCallbacksDoNothing)
{
    BindGroupHandler handler{BindGroupHandler::Options{}};
    // Without a create callback no collection is stored, so the bind below finds none for its
    // layout and passes over the null recorder.
    handler.createCollection(layout(1), nullptr, nullptr);
    handler.update(0);
    handler.updateResources(nullptr);
    handler.upload(nullptr, nullptr, 1);
    handler.release(nullptr);
    handler.bind(layout(1), nullptr, 0);
    EXPECT_TRUE(handler.collections.empty());
}

TEST(BindGroupHandler, BindCallbackReplacesTheDefaultPathOnlyWhereACollectionExists)
{
    int binds = 0;
    BindGroupHandler::Options options;
    options.create = [](LayoutHandle, Renderer*, const Material*) { return Render::BindGroupCollection{}; };
    options.bind = [&binds](LayoutHandle, OxGpu::RenderPassCommandRecorder*, uint32_t) { ++binds; };
    BindGroupHandler handler(options);
    handler.bind(layout(1), nullptr, 0);
    EXPECT_EQ(binds, 0);
    // Even a collection without bind groups counts as existing, so the next bind reaches the
    // callback; the null handle after it does not.
    handler.createCollection(layout(1), nullptr, nullptr);
    handler.bind(layout(1), nullptr, 1);
    handler.bind({}, nullptr, 1);
    EXPECT_EQ(binds, 1);
}

TEST(BindGroupHandler, LayoutHandleAtPastTheEndIsNull)
{
    const std::vector<LayoutHandle> layouts{layout(1), layout(2)};
    EXPECT_EQ(layoutHandleAt(layouts, 1), layout(2));
    EXPECT_FALSE(layoutHandleAt(layouts, 2).isValid());
    EXPECT_FALSE(layoutHandleAt({}, 0).isValid());
}

TEST(BindGroupHandler, CollectionsOfAListAreMadeForTheHandlersSets)
{
    CountingHandler first(0);
    CountingHandler second(2); // the pipeline below has no set 2
    const std::vector<BindGroupHandler*> handlers{&first.handler, &second.handler};
    const std::vector<LayoutHandle> layouts{layout(7), layout(8)};

    EXPECT_TRUE(needsCollections({}, layouts));
    EXPECT_TRUE(needsCollections(handlers, layouts));
    // Set numbers index the layouts: set 0 gets layout(7), while set 2 lies past the two entries,
    // gives a null handle and creates nothing.
    createCollections(handlers, nullptr, layouts, nullptr);
    EXPECT_EQ(first.creates, 1);
    EXPECT_TRUE(first.handler.collections.contains(layout(7)));
    EXPECT_EQ(second.creates, 0);
    // The last handler speaks for the list, and it gained nothing.
    EXPECT_TRUE(needsCollections(handlers, layouts));
    EXPECT_FALSE(needsCollections({&first.handler}, layouts));
    // No layouts means a null handle, for which no collection can exist.
    EXPECT_TRUE(needsCollections({&first.handler}, {}));
}

TEST(BindGroupHandler, ReleaseCollectionsHandsTwoGroupsPerCollectionToTheDeleter)
{
    CountingHandler counting;
    counting.handler.createCollection(layout(1), nullptr, nullptr);
    counting.handler.createCollection(layout(2), nullptr, nullptr);
    OxGpuUtils::ResourceDeleter deleter(nullptr, 2);
    counting.handler.releaseCollections(&deleter);
    EXPECT_TRUE(counting.handler.collections.empty());
    // Both collections go into one frame of the deleter, 2 x 2 = 4 groups; null bind groups are
    // counted as well.
    ASSERT_EQ(deleter.frames().size(), 1u);
    EXPECT_EQ(deleter.frames().front().bindGroups.size(), 4u);

    // Released handlers may gain collections again.
    counting.handler.createCollection(layout(1), nullptr, nullptr);
    // The third call, because releasing also forgot layout(1).
    EXPECT_EQ(counting.creates, 3);
}

} // namespace
