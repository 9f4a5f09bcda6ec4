/*
 * Checks when a material announces a change and what its textures, uniform buffers, program and
 * callback hold afterwards. The fixture connects one counter to the changed signal, and the tests
 * compare its running total with the number of announcements due so far, so a silent step shows as
 * an unchanged count. The last test makes its own material because it has to destroy it.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/Texture2D.h>

#include <gtest/gtest.h>

using Lumora::Material;

namespace {

struct MaterialFixture : ::testing::Test
{
    MaterialFixture()
    {
        material.changed.connect([this](Material* m) {
            EXPECT_EQ(m, &material);
            ++changes;
        });
    }
    Material material;
    int changes = 0;
};

} // namespace

TEST_F(MaterialFixture, SetTextureAddsReplacesAndIgnoresRepeats)
{
    Lumora::Texture2D t;
    Lumora::Texture2D u;
    material.setTexture(4, 0, &t);
    EXPECT_EQ(changes, 1);
    material.setTexture(4, 0, &t);
    EXPECT_EQ(changes, 1);
    material.setTexture(4, 0, &u);
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(material.textures.get().size(), 1u);
    EXPECT_EQ(material.textures.get()[0].texture, &u);
}

TEST_F(MaterialFixture, SetUboKeepsOrderAndReplacesByPosition)
{
    Lumora::Buffer b;
    Lumora::Buffer c;
    // Set and binding together form the key: (3, 0) and (3, 1) are separate entries, and the later
    // call for (3, 1) overwrites entry 1 where it stands.
    material.setUBO(3, 0, &b, 0);
    material.setUBO(3, 1, &b, 0);
    ASSERT_EQ(material.ubos.get().size(), 2u);
    EXPECT_EQ(material.ubos.get()[0].binding, 0u);
    EXPECT_EQ(material.ubos.get()[1].binding, 1u);
    material.setUBO(3, 1, &c, 16);
    EXPECT_EQ(material.ubos.get()[1], (Material::BindingAndUBO{3, 1, 16, &c}));
    EXPECT_EQ(changes, 3);
}

TEST_F(MaterialFixture, RelaysTheCurrentProgramsChangesOnly)
{
    Lumora::SpirVShaderProgram p;
    Lumora::SpirVShaderProgram q;
    material.shaderProgram.set(&p);
    EXPECT_EQ(changes, 1);
    p.changed.emit(&p);
    EXPECT_EQ(changes, 2);
    material.shaderProgram.set(&q);
    EXPECT_EQ(changes, 3);
    // The material has moved on to q, so a signal from p must leave the count at 3.
    p.changed.emit(&p);
    EXPECT_EQ(changes, 3);
    q.changed.emit(&q);
    EXPECT_EQ(changes, 4);
    material.shaderProgram.set(nullptr);
    EXPECT_EQ(changes, 5);
    q.changed.emit(&q);
    EXPECT_EQ(changes, 5);
}

TEST_F(MaterialFixture, UboCallbackAlwaysAnnounces)
{
    const auto callback = [](uint32_t set, uint32_t binding) {
        return std::vector<std::uint8_t>{std::uint8_t(set), std::uint8_t(binding)};
    };
    material.setUBODataCallback(callback);
    // Passing the same callback again still counts as a change, unlike setTexture with a repeated
    // pointer.
    material.setUBODataCallback(callback);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(material.uboDataCallback()(3, 1), (std::vector<std::uint8_t>{3, 1}));
    EXPECT_TRUE(material.auxiliaryLists().empty());
}

TEST(Material, AnnouncesItsEndFirst)
{
    auto material = std::make_unique<Material>();
    Material* seen = nullptr;
    material->aboutToBeDestroyed.connect([&](Material* m) { seen = m; });
    // Taken before reset(), after which get() would return null; only the addresses are compared,
    // as the object is gone by then.
    Material* address = material.get();
    material.reset();
    EXPECT_EQ(seen, address);
}
