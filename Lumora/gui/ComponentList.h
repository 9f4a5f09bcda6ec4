#pragma once

namespace Lumora {

// A list of component kinds, the template arguments of EntityTrackerBase.
template <typename... Kinds> struct ComponentList
{
};

} // namespace Lumora
