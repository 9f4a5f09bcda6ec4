#pragma once

#include <bindings/BindingEvaluator.h>
#include <bindings/ConstantNode.h>
#include <bindings/Dirtyable.h>
#include <bindings/Node.h>
#include <bindings/OperatorNode.h>
#include <bindings/Property.h>
#include <bindings/PropertyNode.h>
#include <bindings/PropertyUpdater.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace OxBindings {

// The updater that makes a property follow an expression. It owns the expression's root node and
// delivers values through the update function its property gave it.
template<typename T, typename EvaluatorT = ImmediateBindingEvaluator>
class Binding : public PropertyUpdater<T>, public Private::Dirtyable
{
public:
    Binding(Private::Node<T>&& rootNode, const EvaluatorT& evaluator)
        : m_rootNode(std::move(rootNode)), m_evaluator(evaluator), m_updateFunction([](T&&) {})
    {
        m_bindingId = m_evaluator.insert(this);
        m_rootNode.setParent(this);
    }

    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    ~Binding() override { m_evaluator.remove(m_bindingId); }

    void setUpdateFunction(const std::function<void(T&&)>& updateFunction) override
    {
        m_updateFunction = updateFunction;
    }

    T get() const override { return m_rootNode.evaluate(); }

    // Evaluates the expression and delivers a copy of the result.
    void evaluate() { m_updateFunction(T(m_rootNode.evaluate())); }

    int bindingId() const { return m_bindingId; }

    // A binding is the top of its tree.
    Private::Dirtyable** parentVariable() override { return nullptr; }
    bool* dirtyVariable() override { return nullptr; }

private:
    mutable Private::Node<T> m_rootNode;
    EvaluatorT m_evaluator;
    std::function<void(T&&)> m_updateFunction;
    int m_bindingId = -1;
};

// An immediate binding evaluates and delivers on every notification that reaches it, inside the
// set of the input that changed.
template<typename T>
class Binding<T, ImmediateBindingEvaluator> : public Binding<T, BindingEvaluator>
{
public:
    explicit Binding(Private::Node<T>&& rootNode)
        : Binding<T, BindingEvaluator>(std::move(rootNode), ImmediateBindingEvaluator::instance())
    {
    }

    void markDirty() override { this->evaluate(); }
};

namespace Private {

template<typename T>
struct IsProperty : std::false_type
{
};
template<typename T>
struct IsProperty<Property<T>> : std::true_type
{
};

template<typename T>
struct IsNode : std::false_type
{
};
template<typename T>
struct IsNode<Node<T>> : std::true_type
{
};

// The node an argument of makeOperatorNode becomes: a property is watched, a node is taken over,
// anything else is a constant copied now.
template<typename A>
auto toNode(A&& argument)
{
    using Plain = std::remove_cvref_t<A>;
    if constexpr (IsProperty<Plain>::value) {
        using T = std::remove_cvref_t<decltype(argument.get())>;
        return Node<T>(std::make_unique<PropertyNode<T>>(argument));
    } else if constexpr (IsNode<Plain>::value) {
        static_assert(!std::is_lvalue_reference_v<A>, "expression nodes are taken over: pass them as rvalues");
        return Plain(std::move(argument));
    } else {
        return Node<Plain>(std::make_unique<ConstantNode<Plain>>(std::forward<A>(argument)));
    }
}

template<typename T>
struct NodeValue;
template<typename T>
struct NodeValue<Node<T>>
{
    using type = T;
};

} // namespace Private

template<typename T>
std::unique_ptr<Binding<T, ImmediateBindingEvaluator>> makeBinding(Private::Node<T>&& rootNode)
{
    return std::make_unique<Binding<T, ImmediateBindingEvaluator>>(std::move(rootNode));
}

template<typename T>
std::unique_ptr<Binding<T, ImmediateBindingEvaluator>> makeBinding(const Property<T>& property)
{
    return makeBinding(Private::Node<T>(std::make_unique<Private::PropertyNode<T>>(property)));
}

// Builds an operator node over the arguments: properties are watched, plain values are constants.
template<typename Op, typename... Args>
auto makeOperatorNode(Op&& op, Args&&... arguments)
{
    return [&op](auto&&... nodes) {
        using R = std::decay_t<decltype(op(nodes.evaluate()...))>;
        using Operator = std::decay_t<Op>;
        return Private::Node<R>(
            std::make_unique<Private::OperatorNode<R, Operator, typename Private::NodeValue<std::decay_t<decltype(nodes)>>::type...>>(
                Operator(std::forward<Op>(op)), std::move(nodes)...));
    }(Private::toNode(std::forward<Args>(arguments))...);
}

template<typename T>
auto operator*(const Property<T>& property, std::type_identity_t<T> constant)
{
    return makeOperatorNode(std::multiplies<>(), property, std::move(constant));
}

template<typename T>
Property<T>::Property(Private::Node<T>&& expression) : m_value()
{
    installUpdater(makeBinding(std::move(expression)));
}

} // namespace OxBindings
