#pragma once

#include <bindings/ConnectionHandle.h>
#include <bindings/Node.h>
#include <bindings/PropertyDestroyedError.h>

#include <memory>

namespace OxBindings {
template<typename T>
class Property;
}

namespace OxBindings::Private {

// A leaf reading a property's live value. It follows the property when its content moves to another
// object and forgets it when it is destroyed or overwritten; evaluating it then throws.
template<typename T>
class PropertyNode final : public NodeInterface<T>
{
public:
    explicit PropertyNode(const Property<T>& property) { setProperty(property); }

    PropertyNode(const PropertyNode&) = delete;
    PropertyNode& operator=(const PropertyNode&) = delete;

    ~PropertyNode() override
    {
        // A connection disconnected while its signal emits is still called in that emit; the
        // slots reach this node only through the cell, which no longer points here.
        *m_self = nullptr;
        m_valueChangedConnection.disconnect();
        m_movedConnection.disconnect();
        m_destroyedConnection.disconnect();
    }

    // Watches `property` from now on; a property watched before is no longer followed.
    void setProperty(const Property<T>& property)
    {
        m_valueChangedConnection.disconnect();
        m_movedConnection.disconnect();
        m_destroyedConnection.disconnect();
        m_property = &property;
        auto self = m_self;
        m_valueChangedConnection = property.valueChanged().connect([self] {
            if (PropertyNode* node = *self)
                node->markDirty();
        });
        m_movedConnection = property.moved().connect([self](Property<T>& newHome) {
            if (PropertyNode* node = *self)
                node->propertyMoved(newHome);
        });
        m_destroyedConnection = property.destroyed().connect([self] {
            if (PropertyNode* node = *self)
                node->m_property = nullptr;
        });
    }

    const T& evaluate() override
    {
        if (!m_property)
            throw PropertyDestroyedError("The Property this node refers to no longer exists!");
        m_dirty = false;
        return m_property->get();
    }

    Dirtyable** parentVariable() override { return &m_parent; }
    bool* dirtyVariable() override { return &m_dirty; }

private:
    // The watched object received another property's content, which will not notify this node;
    // otherwise the watched content moved to newHome and its signals came along.
    void propertyMoved(Property<T>& newHome)
    {
        if (&newHome == m_property)
            m_property = nullptr;
        else
            m_property = &newHome;
    }

    const Property<T>* m_property = nullptr;
    ConnectionHandle m_movedConnection;
    ConnectionHandle m_valueChangedConnection;
    ConnectionHandle m_destroyedConnection;
    Dirtyable* m_parent = nullptr;
    bool m_dirty = false;
    // Shared with the slots: connections may outlive the node until their signal's emit ends.
    std::shared_ptr<PropertyNode*> m_self = std::make_shared<PropertyNode*>(this);
};

} // namespace OxBindings::Private
