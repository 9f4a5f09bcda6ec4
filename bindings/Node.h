#pragma once

#include <bindings/Dirtyable.h>

#include <memory>
#include <utility>

namespace OxBindings::Private {

// A node of an expression tree with a value of type T.
template<typename T>
class NodeInterface : public Dirtyable
{
public:
    // The current value, recomputed first when the node is dirty.
    virtual const T& evaluate() = 0;
};

// Owning handle of one expression node; operator nodes and bindings take their nodes over.
template<typename T>
class Node
{
public:
    explicit Node(std::unique_ptr<NodeInterface<T>>&& node) : m_node(std::move(node)) {}

    const T& evaluate() { return m_node->evaluate(); }

    // Makes parent the object this node marks dirty; nodes without a parent link ignore it.
    void setParent(Dirtyable* parent)
    {
        if (Dirtyable** link = m_node->parentVariable())
            *link = parent;
    }

private:
    std::unique_ptr<NodeInterface<T>> m_node;
};

} // namespace OxBindings::Private
