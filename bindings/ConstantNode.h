#pragma once

#include <bindings/Node.h>

#include <utility>

namespace OxBindings::Private {

// A fixed value in an expression: never dirty, nothing to notify.
template<typename T>
class ConstantNode final : public NodeInterface<T>
{
public:
    explicit ConstantNode(T value) : m_value(std::move(value)) {}

    const T& evaluate() override { return m_value; }
    Dirtyable** parentVariable() override { return nullptr; }
    bool* dirtyVariable() override { return nullptr; }

private:
    T m_value;
};

} // namespace OxBindings::Private
