#pragma once

#include <Lumora/gui/Component.h>

#include <OxFoundation/Object.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Lumora {

// A node of the scene tree. It owns its child entities and its components; the entity tree is
// separate from the Object tree (an entity's object children are not its child entities).
// Every structural change is announced so that the aspects' trackers can follow the tree.
class Entity : public OxFoundation::Object
{
public:
    Entity();
    ~Entity() override;

    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Bit i set: the entity belongs to layer i of a LayerManager. A change emits `changed`.
    OxBindings::Property<uint32_t> layerMask;

    // Emitted by the destructor once the children are gone and before the components go.
    OxBindings::Signal<Entity*> aboutToBeDestroyed;
    // Emitted when a component is added and when layerMask changes, nothing else.
    OxBindings::Signal<Entity*> changed;
    OxBindings::Signal<Entity*> childAdded;
    OxBindings::Signal<Entity*> childRemoved;
    // Emitted on the child with (child, new parent or null).
    OxBindings::Signal<Entity*, Entity*> parentChanged;

    // Takes ownership of the child and appends it to the child list.
    template <typename T> T* addChild(std::unique_ptr<T>&& child)
    {
        static_assert(std::is_base_of_v<Entity, T>, "addChild takes entities");
        T* raw = child.get();
        adoptChild(std::unique_ptr<Entity>(std::move(child)));
        return raw;
    }

    // Hands the child back to the caller; null (and nothing changes) when it is not a child.
    std::unique_ptr<Entity> takeChild(Entity* child);

    // Takes ownership of the component. When the component's `entity` property is bound, the
    // setter throws and the component stays with the caller.
    template <typename T> T* addComponent(std::unique_ptr<T>&& component)
    {
        static_assert(std::is_base_of_v<Component, T>, "addComponent takes components");
        T* raw = component.get();
        raw->entity = this;
        adoptComponent(std::unique_ptr<Component>(std::move(component)));
        return raw;
    }

    template <typename T, typename... Args> T* createChildEntity(Args&&... args)
    {
        return addChild(std::make_unique<T>(std::forward<Args>(args)...));
    }

    template <typename T, typename... Args> T* createComponent(Args&&... args)
    {
        return addComponent(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // First component, in component order, whose dynamic type is a T; null when there is none.
    template <typename T> T* component() const
    {
        for (const auto& c : m_components) {
            if (auto* match = dynamic_cast<T*>(c.get()))
                return match;
        }
        return nullptr;
    }

    // Every component whose dynamic type is a T, in component order.
    template <typename T> std::vector<T*> components() const
    {
        std::vector<T*> result;
        for (const auto& c : m_components) {
            if (auto* match = dynamic_cast<T*>(c.get()))
                result.push_back(match);
        }
        return result;
    }

    // 0 without a parent, else the parent's depth plus one.
    int32_t depth() const { return m_depthRecord < 0 ? 0 : m_depthRecord + 1; }

    Entity* parentEntity() const { return m_parent; }
    const std::vector<std::unique_ptr<Entity>>& childEntities() const { return m_children; }
    const std::vector<std::unique_ptr<Component>>& allComponents() const { return m_components; }

private:
    void adoptChild(std::unique_ptr<Entity> child);
    void adoptComponent(std::unique_ptr<Component> component);
    void updateDepth();

    Entity* m_parent = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<Entity>> m_children;
    int32_t m_depthRecord = -1;
};

} // namespace Lumora
