#pragma once

#include <stdexcept>
#include <string>

namespace OxBindings {

// Thrown when a binding evaluates a property node whose property was destroyed or overwritten.
class PropertyDestroyedError : public std::runtime_error
{
public:
    explicit PropertyDestroyedError(const std::string& message) : std::runtime_error(message) {}
    PropertyDestroyedError(const PropertyDestroyedError&) = default;
};

} // namespace OxBindings
