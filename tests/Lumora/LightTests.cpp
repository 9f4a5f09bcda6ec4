/*
 * Checks the default values of Light, its change signal, its bindings and its destruction signal.
 * The fixture creates a fresh light for each test and counts how often changed fires. A write
 * counts only if it alters the value, so the tests depend on the defaults listed in the first of
 * them. The parameterized suite repeats the same check for one property after another.
 */
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Light.h>

#include <bindings/Binding.h>
#include <bindings/ReadOnlyProperty.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Lumora;

namespace {

class LightFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owned = std::make_unique<Light>();
        light = owned.get();
        // Connected after construction, so setting up the light itself is not counted.
        light->changed.connect([this](Light* l) {
            EXPECT_EQ(l, light);
            ++changes;
        });
    }

    std::unique_ptr<Light> owned;
    // Still reaches the light after owned has been moved into an entity; valid only as long as the
    // current owner lives.
    Light* light = nullptr;
    int changes = 0;
};

TEST_F(LightFixture, Defaults)
{
    EXPECT_EQ(light->type.get(), Light::Type::Default);
    EXPECT_EQ(light->color.get(), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(light->intensity.get(), 0.5f);
    EXPECT_EQ(light->direction.get(), glm::vec3(0, -1, 0));
    EXPECT_EQ(light->parameter1.get(), 1.0f);
    EXPECT_EQ(light->parameter2.get(), 0.0f);
    EXPECT_EQ(light->parameter3.get(), 0.0f);
    EXPECT_EQ(light->secondaryDirection.get(), glm::vec3(0, -1, 0));
    EXPECT_EQ(light->angle.get(), 45.0f);
    EXPECT_EQ(light->entity.get(), nullptr);
    EXPECT_EQ(changes, 0);
}

TEST_F(LightFixture, AttachingEmitsOnce)
{
    Entity entity;
    // The entity now owns the light, so the checks must run before it goes out of scope.
    entity.addComponent(std::move(owned));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(light->entity.get(), &entity);
}

TEST_F(LightFixture, OnlyRealChangesAreAnnounced)
{
    // Equal to the default, so no signal is expected.
    light->intensity.set(0.5f);
    EXPECT_EQ(changes, 0);
    light->intensity.set(0.7f);
    EXPECT_EQ(changes, 1);
}

using LightWrite = std::function<void(Light&)>;

// Joins the fixture with a parameter, so each write runs against its own untouched light.
class LightSetting : public LightFixture, public ::testing::WithParamInterface<LightWrite>
{
};

TEST_P(LightSetting, ChangeEmitsOnce)
{
    GetParam()(*light);
    EXPECT_EQ(changes, 1);
}

// Each value must differ from the property's default; an equal one would leave the count at 0 and
// fail the test.
INSTANTIATE_TEST_SUITE_P(Light, LightSetting,
                         ::testing::Values(LightWrite([](Light& l) { l.type.set(Light::Type::Directional); }),
                                           LightWrite([](Light& l) { l.color.set(glm::vec4(1, 0, 0, 1)); }),
                                           LightWrite([](Light& l) { l.intensity.set(2.0f); }),
                                           LightWrite([](Light& l) { l.direction.set(glm::vec3(1, 0, 0)); }),
                                           LightWrite([](Light& l) { l.parameter1.set(3.0f); }),
                                           LightWrite([](Light& l) { l.parameter2.set(0.5f); }),
                                           LightWrite([](Light& l) { l.parameter3.set(0.25f); }),
                                           LightWrite([](Light& l) { l.secondaryDirection.set(glm::vec3(0, 0, 1)); }),
                                           LightWrite([](Light& l) { l.angle.set(30.0f); })));

TEST_F(LightFixture, BoundIntensityFollowsItsSourceAndRefusesWrites)
{
    OxBindings::Property<float> setting{ 0.5f };
    // The binding yields 0.5 * 2 = 1.0, which differs from the default 0.5, so binding alone
    // counts as the first change. Setting the source to 1.0 then gives 2.0 and the second.
    light->intensity = OxBindings::makeBinding(OxBindings::makeOperatorNode(
            [](float v) { return v * 2.0f; }, setting));
    EXPECT_EQ(changes, 1);
    setting.set(1.0f);
    EXPECT_EQ(light->intensity.get(), 2.0f);
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(light->intensity.set(0.1f), OxBindings::ReadOnlyProperty);
}

TEST_F(LightFixture, AboutToBeDestroyedComesFirst)
{
    // Starts at 0, so the final check fails if the handler never runs. Reading the property inside
    // it shows that the light is still intact when the signal fires.
    float intensitySeen = 0;
    light->aboutToBeDestroyed.connect([&](Light* l) {
        EXPECT_EQ(l, light);
        intensitySeen = l->intensity.get();
    });
    owned.reset();
    EXPECT_EQ(intensitySeen, 0.5f);
}

} // namespace
