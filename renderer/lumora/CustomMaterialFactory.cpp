/*
 * Fills one table that maps material names to factories, each holding three texture paths and a
 * block of numbers. Calling a factory builds a new material from its stored arguments; filling the
 * table builds none. The entries make a GlossyMaterial except Skybox, which hands the same kinds
 * of argument to a SkyboxMaterial.
 */
#include <renderer/lumora/CustomMaterialFactory.h>

#include <renderer/lumora/GlossyMaterial.h>
#include <renderer/lumora/SkyboxMaterial.h>

namespace tvk::lumora {

namespace {

constexpr const char* Environment = "gltf/venice1-env-2k.png";
constexpr const char* BlurredEnvironment = "gltf/venice1-env-spec0_05-512.png";
constexpr const char* White = "white.png";
// Plate and Tire bring their own normal texture; the other presets use this one.
constexpr const char* FlatNormal = "normal.png";

// Fixes the material type at compile time, so that entries of different types fit in one map under
// the same signature.
template <typename MaterialType> MaterialFactory preset(MaterialTextures textures, GlossyData data)
{
    // The lambda keeps its own textures and data, because the parameters are gone when the factory
    // is called. It must stay copyable: std::function demands it, and the map copies its entries
    // out of the initializer list.
    return [textures = std::move(textures), data]() -> std::unique_ptr<Lumora::Material> {
        return std::make_unique<MaterialType>(textures, data);
    };
}

} // namespace

const std::unordered_map<std::string, MaterialFactory>& customMaterialFactory()
{
    using glm::vec4;
    // Only the first call, which fills the map, reads this.
    const vec4 none(0.0f);
    // A function-local static is filled once, even when several threads make the first call
    // together. In an entry the order counts: three textures, then six groups of four numbers,
    // matched by position alone. Chrome, for example, has the blurred environment first, Skybox
    // has it second.
    static const std::unordered_map<std::string, MaterialFactory> presets = {
        {"CarPaint",
         preset<GlossyMaterial>({Environment, White, FlatNormal}, GlossyData{{-1, 1, 1.5f, 2},
                                                                             {0.1f, 0.1f, 0.1f, 0},
                                                                             {1, 1, 1, 2.5f},
                                                                             {1, 0.5f, 0.7f, 0},
                                                                             none,
                                                                             {1, 1, 1.2f, 0}})},
        {"DarkGlass",
         preset<GlossyMaterial>(
             {White, White, FlatNormal},
             GlossyData{
                 {-1, 1, 1.5f, 2}, {0.08f, 0.08f, 0.08f, 0}, {1, 1, 1, 1.5f}, none, none, {0, 1, 1.2f, 0}})},
        {"DarkGloss",
         preset<GlossyMaterial>(
             {Environment, White, FlatNormal},
             GlossyData{{1, 1, 1, 2}, none, {0.7f, 0.7f, 0.7f, 1}, none, none, {1, 1, 1.2f, 0}})},
        {"Dark", preset<GlossyMaterial>(
                     {BlurredEnvironment, White, FlatNormal},
                     GlossyData{{1, 1, 1.5f, 2}, none, {1, 1, 1, 0.3f}, none, none, {1, 1, 1.2f, 0}})},
        {"Chrome",
         preset<GlossyMaterial>(
             {BlurredEnvironment, White, FlatNormal},
             GlossyData{{1, 1, 0.5f, 2}, {1, 1, 1, 0}, {0, 0, 0, 2}, none, none, {0.8f, 1, 1.2f, 0}})},
        {"Plate", preset<GlossyMaterial>({White, "gltf/plate-brakwell.png", "gltf/plate-brakwell-normal.png"},
                                         GlossyData{{1, 1, 1, 2},
                                                    {0.25f, 0.25f, 0.25f, 0},
                                                    {1, 1, 1, 1},
                                                    {1, 1, 1, 0},
                                                    {1, 1, 1, 1},
                                                    {0, 1, 1.2f, 0}})},
        {"Tire",
         preset<GlossyMaterial>(
             {BlurredEnvironment, White, "gltf/tire-normal.png"},
             GlossyData{{1, 1, 1, 2}, none, {1, 1, 1, 0.5f}, none, {1, 1, 1, 0.1f}, {0.09f, 1, 1.2f, 0}})},
        {"ShadowPlane", preset<GlossyMaterial>({White, "gltf/shadow-car-2-opaque.png", FlatNormal},
                                               GlossyData{{1, 1, 1, 2},
                                                          none,
                                                          {1, 1, 1, 0},
                                                          {0.37f, 0.37f, 0.42f, 0},
                                                          {0.37f, 0.37f, 0.42f, 1},
                                                          {0, 1, 1.2f, 0}})},
        {"Skybox",
         preset<SkyboxMaterial>({White, BlurredEnvironment, FlatNormal},
                                GlossyData{{1, 1, 1, 2}, none, {1, 1, 1, 1}, none, none, {0, 1, 1.2f, 0}})},
    };
    // The map is const, so names are looked up with find or at; operator[] does not compile on it.
    return presets;
}

} // namespace tvk::lumora
