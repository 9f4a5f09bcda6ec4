#pragma once

#include <OxFoundation/EventReceiver.h>
#include <bindings/Property.h>

namespace Lumora {

class Entity;

// Base of everything that can be attached to an entity. A component belongs to exactly one
// entity from Entity::addComponent until that entity is destroyed; it is not an Object.
class Component : public OxFoundation::EventReceiver
{
public:
    Component();
    ~Component() override;

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Set by Entity::addComponent; null while the component is detached.
    OxBindings::Property<Entity*> entity;
};

} // namespace Lumora
