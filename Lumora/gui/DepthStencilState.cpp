/*
 * Funnels changes to eight depth and stencil properties into one signal that carries the state
 * itself. The constructor fills the properties first and connects them afterwards, while copying
 * and assigning go through those same properties, so a target's own listeners can hear of new
 * values. Equality compares the eight values and ignores listeners.
 */
#include "DepthStencilState.h"

namespace Lumora {

DepthStencilState::DepthStencilState(DepthStencilStateOptions options)
    : format(options.format), depthTestEnabled(options.depthTestEnabled),
      depthWritesEnabled(options.depthWritesEnabled), depthCompareOperation(options.depthCompareOperation),
      stencilTestEnabled(options.stencilTestEnabled), stencilFront(options.stencilFront),
      stencilBack(options.stencilBack), resolveDepthStencil(options.resolveDepthStencil)
{
    // The lambda holds this object's address, so these connections serve only the object that made
    // them.
    const auto announce = [this](const auto&) { changed.emit(this); };
    format.valueChanged().connect(announce);
    depthTestEnabled.valueChanged().connect(announce);
    depthWritesEnabled.valueChanged().connect(announce);
    depthCompareOperation.valueChanged().connect(announce);
    stencilTestEnabled.valueChanged().connect(announce);
    stencilFront.valueChanged().connect(announce);
    stencilBack.valueChanged().connect(announce);
    resolveDepthStencil.valueChanged().connect(announce);
}

// Delegates first so that the copy gets connections with its own address; slots on the other
// state's signal are not carried over.
DepthStencilState::DepthStencilState(const DepthStencilState& other) : DepthStencilState()
{
    *this = other;
}

DepthStencilState& DepthStencilState::operator=(const DepthStencilState& other)
{
    if (this == &other)
        return *this;
    // The properties are set one by one, so a slot that runs during the assignment can see the new
    // format next to the old stencilBack.
    format.set(other.format.get());
    depthTestEnabled.set(other.depthTestEnabled.get());
    depthWritesEnabled.set(other.depthWritesEnabled.get());
    depthCompareOperation.set(other.depthCompareOperation.get());
    stencilTestEnabled.set(other.stencilTestEnabled.get());
    stencilFront.set(other.stencilFront.get());
    stencilBack.set(other.stencilBack.get());
    resolveDepthStencil.set(other.resolveDepthStencil.get());
    return *this;
}

bool DepthStencilState::operator==(const DepthStencilState& other) const
{
    return format.get() == other.format.get() && depthTestEnabled.get() == other.depthTestEnabled.get() &&
           depthWritesEnabled.get() == other.depthWritesEnabled.get() &&
           depthCompareOperation.get() == other.depthCompareOperation.get() &&
           stencilTestEnabled.get() == other.stencilTestEnabled.get() &&
           stencilFront.get() == other.stencilFront.get() && stencilBack.get() == other.stencilBack.get() &&
           resolveDepthStencil.get() == other.resolveDepthStencil.get();
}

} // namespace Lumora
