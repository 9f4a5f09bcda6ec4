#pragma once

#include <Lumora/gui/Material.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace tvk::lumora {

using MaterialFactory = std::function<std::unique_ptr<Lumora::Material>()>;

// The application's preset materials, keyed by the exact model material name ("Chrome", not
// "chrome"). Built on first use and kept for the whole process; each call of a factory makes
// a new material.
const std::unordered_map<std::string, MaterialFactory>& customMaterialFactory();

} // namespace tvk::lumora
