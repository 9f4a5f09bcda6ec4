/*
 * Checks that what each marker's mesh and material provide agrees with what its shader pair
 * declares. A parameter names one mesh renderer; the test builds all markers afresh, picks that
 * renderer and follows it to its material, shader program and mesh. The comparison runs both ways:
 * whatever the material binds must be declared with the right type and size, and whatever the
 * shaders declare in the material's sets must be bound. The markers depend on the working
 * directory, the window and the layers, so those are set up first.
 */
#include "MarkerTestSupport.h"

#include <renderer/lumora/BallCursor.h>
#include <renderer/lumora/BillboardCursor.h>
#include <renderer/lumora/CrossCursor.h>
#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/FocusArea.h>
#include <renderer/lumora/FocusPlanePreview.h>
#include <renderer/lumora/Frustum.h>
#include <renderer/lumora/FrustumRect.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/ShaderProgram.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Descriptor type numbers as the program's resource format reports them, the same values Vulkan
// gives these two types.
constexpr uint32_t UniformBuffer = 6;
constexpr uint32_t CombinedImageSampler = 1;
// Sets 0 to 2 hold the engine's own blocks (entity, cameras, lights); materials fill the rest.
constexpr uint32_t FirstMaterialSet = 3;

// Every marker once, built in the run-time folder so that their shader pairs are read.
struct Markers
{
    // Members are constructed in this order and destroyed in reverse, so the folder is switched
    // before a marker exists and switched back after the last one is gone.
    RuntimeFolder runtime;
    FakeWindow window{800, 600};
    Lumora::LayerManager layers;
    // Filling the layers happens inside this initialiser, so they are named before the cursor
    // looks at them. The cursor keeps no working order if it is moved above `window` or `layers`.
    tvk::lumora::Cursor cursor{presenterLayers(layers), &window};
    tvk::lumora::FocusArea focusArea;
    tvk::lumora::FocusPlanePreview preview;
    tvk::lumora::Frustum frustum;
    tvk::lumora::FrustumRect rect;
};

struct RendererCase
{
    const char* name;
    // The markers are passed as const, but their accessors hand out non-const pointers, so a
    // picker can still prepare a marker, as the cross case does.
    std::function<Lumora::MeshRenderer*(const Markers&)> renderer;
};

class MarkerShaderInterface : public ::testing::TestWithParam<RendererCase>
{
};

const Lumora::ResourceBinding* findBinding(const Lumora::ResourceFormat& format, uint32_t set, uint32_t binding)
{
    for (const auto& resourceSet : format.resourceSets) {
        for (const auto& candidate : resourceSet.bindings) {
            // Sets are matched by their number, not by their place in the list, which may have
            // gaps. The result points into `format` and is null if nothing matches.
            if (resourceSet.set == set && candidate.binding == binding)
                return &candidate;
        }
    }
    return nullptr;
}

} // namespace

TEST_P(MarkerShaderInterface, ShadersReadWhatTheMarkerProvides)
{
    Markers markers;
    const Lumora::MeshRenderer* renderer = GetParam().renderer(markers);
    const Lumora::Material* material = renderer->material.get();
    const Lumora::ShaderProgram* program = material->shaderProgram.get();
    // With no code loaded there might be no declarations, and the last loop would then pass
    // without comparing anything.
    ASSERT_FALSE(program->vertexShaderCode().empty());
    ASSERT_FALSE(program->fragmentShaderCode().empty());

    // Every vertex input has an attribute of the mesh.
    const Lumora::Mesh* mesh = renderer->mesh.get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(program->isCompatibleWithVertexFormat(&mesh->vertexFormat.get()));

    // Every block and picture the material binds is declared, and each buffer covers its block.
    const Lumora::ResourceFormat& format = program->resourceFormat();
    for (const auto& ubo : material->ubos.get()) {
        SCOPED_TRACE("block at set " + std::to_string(ubo.set) + ", binding " + std::to_string(ubo.binding));
        const auto* declared = findBinding(format, ubo.set, ubo.binding);
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->type, UniformBuffer);
        // A buffer may be larger than its block: 80 bytes serve a block of 64, while 48 would let
        // the shader read past the end.
        EXPECT_GE(ubo.buffer->size.get(), declared->block.size);
    }
    for (const auto& texture : material->textures.get()) {
        const auto* declared = findBinding(format, texture.set, texture.binding);
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->type, CombinedImageSampler);
    }

    // Nothing the shaders read from the material's sets is left unbound.
    for (const auto& resourceSet : format.resourceSets) {
        if (resourceSet.set < FirstMaterialSet)
            continue;
        for (const auto& declared : resourceSet.bindings) {
            // Either list can satisfy a declaration, so the flag gathers matches from both loops
            // before it is judged.
            bool bound = false;
            for (const auto& ubo : material->ubos.get())
                bound |= ubo.set == resourceSet.set && ubo.binding == declared.binding;
            for (const auto& texture : material->textures.get())
                bound |= texture.set == resourceSet.set && texture.binding == declared.binding;
            EXPECT_TRUE(bound) << "set " << resourceSet.set << ", binding " << declared.binding;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
        Markers, MarkerShaderInterface,
        ::testing::Values(
                RendererCase{"BallCursor", [](const Markers& m) { return m.cursor.ball()->meshRenderer(); }},
                RendererCase{"BillboardCursor",
                             [](const Markers& m) { return m.cursor.billboard()->meshRenderer(); }},
                RendererCase{"CrossCursor",
                             [](const Markers& m) {
                                 // The cross is off for the default type; its mesh is attached again.
                                 m.cursor.cross()->enabled.set(true);
                                 return m.cursor.cross()->meshRenderer();
                             }},
                RendererCase{"FocusArea", [](const Markers& m) { return m.focusArea.meshRenderer(); }},
                RendererCase{"FocusPlanePreview", [](const Markers& m) { return m.preview.meshRenderer(); }},
                RendererCase{"FrustumLines", [](const Markers& m) { return m.frustum.linesRenderer(); }},
                RendererCase{"FrustumTriangles", [](const Markers& m) { return m.frustum.trianglesRenderer(); }},
                RendererCase{"FrustumRect", [](const Markers& m) { return m.rect.meshRenderer(); }}),
        [](const auto& info) { return std::string(info.param.name); });
