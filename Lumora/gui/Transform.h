#pragma once

#include <Lumora/gui/Component.h>

#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>
#include <bindings/Signal.h>

#include <glm/glm.hpp>

namespace Lumora {

// An entity's place in the world: localMatrix is relative to the nearest ancestor that has a
// transform; worldMatrix is computed by the spatial aspect and is not announced through `changed`.
class Transform : public Component
{
public:
    Transform();
    ~Transform() override;

    OxBindings::Property<glm::mat4> localMatrix{glm::mat4(1.0f)};
    OxBindings::Property<glm::mat4> worldMatrix{glm::mat4(1.0f)};

    // Emitted first thing in the destructor.
    OxBindings::Signal<Transform*> aboutToBeDestroyed;
    // Emitted whenever localMatrix or entity changes.
    OxBindings::Signal<Transform*> changed;

private:
    // The entity property outlives this class's members; the connection must not.
    OxBindings::ScopedConnection m_entityConnection;
};

// Sets the localMatrix of the entity's Transform so that the entity stands at position with its
// -Z axis towards target. With inputsInWorldSpace the inputs are taken through the inverse world
// matrix of the nearest transformed ancestor. Throws when the entity has no Transform, and
// OxBindings::ReadOnlyProperty when its localMatrix is bound.
void setTransformLookAt(Entity* entity, const glm::vec3& position, const glm::vec3& target,
                        const glm::vec3& up, bool inputsInWorldSpace);

} // namespace Lumora
