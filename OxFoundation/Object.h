#pragma once

#include <OxFoundation/EventReceiver.h>

#include <bindings/Signal.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace OxFoundation {

// A named event receiver in an ownership tree. A parent owns its children and destroys them,
// last added first, after its own members. Used on one thread; nothing here is locked.
class Object : public EventReceiver
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Emits `destroyed`, then destroys the children last added first, announcing each with
    // `childRemoved` just before. An object destroyed by anyone but its parent (a deferred delete,
    // say) first leaves its parent's children, announced there with `childRemoved`.
    ~Object() override;

    // Emitted on the child when it gets a parent: (child, newParent).
    OxBindings::Signal<Object*, Object*> parentChanged;
    // Emitted on the parent after a child was added: (parent, child).
    OxBindings::Signal<Object*, Object*> childAdded;
    // Emitted on the parent just before a child is destroyed: (parent, child).
    OxBindings::Signal<Object*, Object*> childRemoved;
    // Emitted by the destructor once subclass parts are gone: only the address and the
    // Object-level members are still usable.
    OxBindings::Signal<Object*> destroyed;

    Object* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Object>>& children() const { return m_children; }

    // Serves log messages; subclasses assign it.
    std::string objectName;

    // Constructs a T owned by this object, then emits the child's `parentChanged` and this
    // object's `childAdded`; the child is already among the children for both.
    template <typename T, typename... Args> T* createChild(Args&&... args)
    {
        static_assert(std::is_base_of_v<Object, T>, "createChild makes Objects only");
        return adoptObject(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // The same for an object made elsewhere (by a factory, say), which must have no parent yet.
    template <typename T> T* adoptObject(std::unique_ptr<T> owned)
    {
        static_assert(std::is_base_of_v<Object, T>, "adoptObject takes Objects only");
        T* child = owned.get();
        child->m_parent = this;
        m_children.push_back(std::move(owned));
        child->parentChanged.emit(child, this);
        childAdded.emit(this, child);
        return child;
    }

    // Acts only when `target` is this object: type 1 goes to handleType1Event, DeferredDelete
    // deletes the object, UserType and above go to userEvent; the accepted flag is not touched.
    void event(EventReceiver* target, Event* event) override;

protected:
    virtual void handleType1Event(Event* event);
    virtual void userEvent(Event* event);

private:
    void leaveParent();

    Object* m_parent = nullptr;
    std::vector<std::unique_ptr<Object>> m_children;
};

} // namespace OxFoundation
