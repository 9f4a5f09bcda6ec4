#pragma once

#include <Lumora/gui/Component.h>

#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace Lumora {

// A light placed at its entity's position. The engine interprets none of the settings: the
// render core copies them into the lights block and the shaders decide what they mean.
class Light : public Component
{
public:
    enum class Type : uint32_t {
        Default = 0,
        Directional = 1, // the application's direction-only lights
    };

    Light();
    ~Light() override;

    OxBindings::Property<Type> type;
    OxBindings::Property<glm::vec4> color{ glm::vec4(1.0f) };
    OxBindings::Property<float> intensity{ 0.5f };
    OxBindings::Property<glm::vec3> direction{ glm::vec3(0.0f, -1.0f, 0.0f) };
    OxBindings::Property<float> parameter1{ 1.0f };
    OxBindings::Property<float> parameter2{ 0.0f };
    OxBindings::Property<float> parameter3{ 0.0f };
    OxBindings::Property<glm::vec3> secondaryDirection{ glm::vec3(0.0f, -1.0f, 0.0f) };
    OxBindings::Property<float> angle{ 45.0f };

    // Any setting changed, or the light was attached to an entity.
    OxBindings::Signal<Light*> changed;
    OxBindings::Signal<Light*> aboutToBeDestroyed;
};

} // namespace Lumora
