/*
 * Stores the rasterizer settings as observable properties and merges their separate change signals
 * into one. Copying goes through the same properties, so an assignment is announced setting by
 * setting to whoever listens to the target. RenderStateSet relies on these announcements to note
 * that a state was overridden.
 */
#include "PrimitiveRasterizerState.h"

namespace Lumora {

PrimitiveRasterizerState::PrimitiveRasterizerState(PrimitiveRasterizerStateOptions options)
    : topology(options.topology), primitiveRestart(options.primitiveRestart), cullMode(options.cullMode),
      frontFace(options.frontFace), polygonMode(options.polygonMode),
      patchControlPoints(options.patchControlPoints), depthBias(options.depthBias), lineWidth(options.lineWidth)
{
    // Generic because the properties have different value types. It captures this object's
    // address, so a copy needs connections of its own.
    const auto announce = [this](const auto&) { changed.emit(this); };
    topology.valueChanged().connect(announce);
    primitiveRestart.valueChanged().connect(announce);
    cullMode.valueChanged().connect(announce);
    frontFace.valueChanged().connect(announce);
    polygonMode.valueChanged().connect(announce);
    patchControlPoints.valueChanged().connect(announce);
    depthBias.valueChanged().connect(announce);
    lineWidth.valueChanged().connect(announce);
}

PrimitiveRasterizerState::PrimitiveRasterizerState(const PrimitiveRasterizerState& other) : PrimitiveRasterizerState()
{
    *this = other;
}

PrimitiveRasterizerState& PrimitiveRasterizerState::operator=(const PrimitiveRasterizerState& other)
{
    if (this == &other)
        return *this;
    // Each differing setting emits separately, in this order, so a listener called for the
    // topology still reads the old line width.
    topology.set(other.topology.get());
    primitiveRestart.set(other.primitiveRestart.get());
    cullMode.set(other.cullMode.get());
    frontFace.set(other.frontFace.get());
    polygonMode.set(other.polygonMode.get());
    patchControlPoints.set(other.patchControlPoints.get());
    depthBias.set(other.depthBias.get());
    lineWidth.set(other.lineWidth.get());
    return *this;
}

// Compares the settings exactly, floats included, and ignores listeners.
bool PrimitiveRasterizerState::operator==(const PrimitiveRasterizerState& other) const
{
    return topology.get() == other.topology.get() && primitiveRestart.get() == other.primitiveRestart.get() &&
           cullMode.get() == other.cullMode.get() && frontFace.get() == other.frontFace.get() &&
           polygonMode.get() == other.polygonMode.get() &&
           patchControlPoints.get() == other.patchControlPoints.get() && depthBias.get() == other.depthBias.get() &&
           lineWidth.get() == other.lineWidth.get();
}

} // namespace Lumora
