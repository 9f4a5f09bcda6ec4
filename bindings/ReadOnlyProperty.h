#pragma once

#include <stdexcept>
#include <string>

namespace OxBindings {

// Thrown by a write to a property that holds a binding.
class ReadOnlyProperty : public std::runtime_error
{
public:
    explicit ReadOnlyProperty(const std::string& message) : std::runtime_error(message) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = default;
};

} // namespace OxBindings
