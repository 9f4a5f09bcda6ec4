#pragma once

#include <bindings/PropertyUpdater.h>
#include <bindings/ReadOnlyProperty.h>
#include <bindings/Signal.h>

#include <concepts>
#include <memory>
#include <stdexcept>
#include <utility>

namespace OxBindings {

namespace Private {
template<typename T>
class Node;
}

// An observable value. Writes of a value equal to the current one (T's own ==) are silent;
// otherwise valueAboutToChange(old, new) is emitted, the value stored and valueChanged(new)
// emitted. A property holding an updater (a binding) is read-only: set throws ReadOnlyProperty.
//
// Observers keep the property's address; when its content moves into another property object,
// moved tells them where it went.
template<typename T>
class Property
{
public:
    Property() : m_value() {}
    Property(T value) : m_value(std::move(value)) {}
    Property(std::unique_ptr<PropertyUpdater<T>>&& updater) : m_value() { installUpdater(std::move(updater)); }
    // Binds the property to an expression; defined with the bindings.
    Property(Private::Node<T>&& expression);

    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // The new object takes the content, signals and updater; observers of other follow it here.
    Property(Property&& other)
        : m_value(std::move(other.m_value))
        , m_valueAboutToChange(std::move(other.m_valueAboutToChange))
        , m_valueChanged(std::move(other.m_valueChanged))
        , m_destroyed(std::move(other.m_destroyed))
        , m_updater(std::move(other.m_updater))
    {
        if (m_updater)
            m_updater->setUpdateFunction(updateFunction());
        other.m_moved.emit(*this);
        m_moved = std::move(other.m_moved);
    }

    // Takes other's content, signals and updater. Observers of this object are told the content
    // they watched is gone; observers of other follow it here. No value-change signal is emitted.
    Property& operator=(Property&& other)
    {
        if (this == &other)
            return *this;
        m_value = std::move(other.m_value);
        m_valueAboutToChange = std::move(other.m_valueAboutToChange);
        m_valueChanged = std::move(other.m_valueChanged);
        m_destroyed = std::move(other.m_destroyed);
        auto previousUpdater = std::exchange(m_updater, std::move(other.m_updater));
        previousUpdater.reset();
        if (m_updater)
            m_updater->setUpdateFunction(updateFunction());
        m_moved.emit(*this);
        other.m_moved.emit(*this);
        m_moved = std::move(other.m_moved);
        return *this;
    }

    ~Property()
    {
        m_destroyed.emit();
        m_updater.reset();
    }

    const T& get() const { return m_value; }

    void set(T value)
    {
        if (m_updater)
            throw ReadOnlyProperty("Cannot set value on a read-only property. This property likely holds the result "
                                   "of a binding expression.");
        applyValue(std::move(value));
    }

    Property& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Makes the property bound (or gives it another binding); the updater's current value is
    // applied at once.
    Property& operator=(std::unique_ptr<PropertyUpdater<T>>&& updater)
    {
        installUpdater(std::move(updater));
        return *this;
    }

    bool hasUpdater() const { return m_updater != nullptr; }

    // Signals can be connected to through a const property: observing does not change it.
    Signal<const T&, const T&>& valueAboutToChange() { return m_valueAboutToChange; }
    const Signal<const T&, const T&>& valueAboutToChange() const { return m_valueAboutToChange; }
    Signal<const T&>& valueChanged() { return m_valueChanged; }
    const Signal<const T&>& valueChanged() const { return m_valueChanged; }
    Signal<Property<T>&>& moved() { return m_moved; }
    const Signal<Property<T>&>& moved() const { return m_moved; }
    Signal<>& destroyed() { return m_destroyed; }
    const Signal<>& destroyed() const { return m_destroyed; }

private:
    std::function<void(T&&)> updateFunction()
    {
        return [this](T&& value) { applyValue(std::move(value)); };
    }

    void installUpdater(std::unique_ptr<PropertyUpdater<T>>&& updater)
    {
        if (!updater)
            throw std::invalid_argument("OxBindings::Property::installUpdater: the updater is null");
        auto previousUpdater = std::exchange(m_updater, std::move(updater));
        previousUpdater.reset();
        m_updater->setUpdateFunction(updateFunction());
        applyValue(m_updater->get());
    }

    // The one place where the value changes, for writes and binding deliveries alike.
    void applyValue(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (value == m_value)
                return;
        }
        m_valueAboutToChange.emit(m_value, value);
        m_value = std::move(value);
        m_valueChanged.emit(m_value);
    }

    T m_value;
    Signal<const T&, const T&> m_valueAboutToChange;
    Signal<const T&> m_valueChanged;
    Signal<Property<T>&> m_moved;
    Signal<> m_destroyed;
    std::unique_ptr<PropertyUpdater<T>> m_updater;
};

} // namespace OxBindings

#include <bindings/Binding.h>
