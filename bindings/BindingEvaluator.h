#pragma once

#include <functional>
#include <map>
#include <memory>

namespace OxBindings {

template<typename T, typename EvaluatorT>
class Binding;

// A registry of the bindings that use one evaluator; copies share the registry. Every binding
// registers under an id that is never handed out again.
class BindingEvaluator
{
public:
    BindingEvaluator() : m_d(std::make_shared<Private>()) {}

    void remove(int id) { m_d->evaluations.erase(id); }

private:
    template<typename T, typename EvaluatorT>
    friend class Binding;

    template<typename BindingT>
    int insert(BindingT* binding)
    {
        const int id = ++m_d->idCounter;
        m_d->evaluations[id] = [binding] { binding->evaluate(); };
        return id;
    }

    struct Private
    {
        std::map<int, std::function<void()>> evaluations;
        int idCounter = 0;
    };

    std::shared_ptr<Private> m_d;
};

// The evaluator of bindings that re-evaluate as soon as an input changes. One process-wide
// registry, made on first use; every immediate binding holds a copy.
class ImmediateBindingEvaluator : public BindingEvaluator
{
public:
    static ImmediateBindingEvaluator instance()
    {
        static const ImmediateBindingEvaluator evaluator;
        return evaluator;
    }

private:
    ImmediateBindingEvaluator() = default;
};

} // namespace OxBindings
