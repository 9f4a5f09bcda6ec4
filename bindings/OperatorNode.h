#pragma once

#include <bindings/Node.h>

#include <tuple>
#include <utility>

namespace OxBindings::Private {

// Applies an operator to the values of its argument nodes and caches the result until an argument
// changes.
template<typename R, typename Op, typename... Ts>
class OperatorNode final : public NodeInterface<R>
{
public:
    OperatorNode(Op op, Node<Ts>&&... arguments)
        : m_operator(std::move(op)), m_arguments(std::move(arguments)...), m_result(computeResult())
    {
        std::apply([this](auto&... argument) { (argument.setParent(this), ...); }, m_arguments);
    }

    OperatorNode(const OperatorNode&) = delete;
    OperatorNode& operator=(const OperatorNode&) = delete;

    const R& evaluate() override
    {
        if (m_dirty)
            m_result = computeResult();
        return m_result;
    }

    Dirtyable** parentVariable() override { return &m_parent; }
    bool* dirtyVariable() override { return &m_dirty; }

private:
    // Clears the flag first: an operator that throws leaves the node clean with its old result.
    R computeResult()
    {
        m_dirty = false;
        return std::apply([this](auto&... argument) { return R(m_operator(argument.evaluate()...)); }, m_arguments);
    }

    Dirtyable* m_parent = nullptr;
    bool m_dirty = true;
    Op m_operator;
    std::tuple<Node<Ts>...> m_arguments;
    R m_result;
};

} // namespace OxBindings::Private
