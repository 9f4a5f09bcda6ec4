#pragma once

#include <Lumora/gui/ColorBlendState.h>
#include <Lumora/gui/DepthStencilState.h>
#include <Lumora/gui/MultisampleState.h>
#include <Lumora/gui/PrimitiveRasterizerState.h>
#include <bindings/ConnectionHandle.h>
#include <bindings/Signal.h>

namespace Lumora {

struct RenderStateSetOptions
{
    PrimitiveRasterizerStateOptions primitiveRasterizerState{};
    MultisampleStateOptions multisampleState{};
    DepthStencilStateOptions depthStencilState{};
    ColorBlendStateOptions colorBlendState{};
};

// The fixed-function states of a draw, as a value. Each state is marked overridden once any
// of its settings changes in this set; the render core takes only overridden states from a
// draw's set and completes the rest from the render phase's set (applyDefaults).
class RenderStateSet
{
public:
    explicit RenderStateSet(RenderStateSetOptions options = {});
    RenderStateSet(const RenderStateSet& other);
    RenderStateSet& operator=(const RenderStateSet& other);
    // The source keeps default settings and no overridden flags.
    RenderStateSet(RenderStateSet&& other);
    RenderStateSet& operator=(RenderStateSet&& other);
    ~RenderStateSet();

    // Settings only: flags, signals and connections take no part; a NaN is never equal.
    bool operator==(const RenderStateSet& other) const;

    PrimitiveRasterizerState& primitiveRasterizerState() { return m_primitiveRasterizerState; }
    const PrimitiveRasterizerState& primitiveRasterizerState() const { return m_primitiveRasterizerState; }
    MultisampleState& multisampleState() { return m_multisampleState; }
    const MultisampleState& multisampleState() const { return m_multisampleState; }
    DepthStencilState& depthStencilState() { return m_depthStencilState; }
    const DepthStencilState& depthStencilState() const { return m_depthStencilState; }
    ColorBlendState& colorBlendState() { return m_colorBlendState; }
    const ColorBlendState& colorBlendState() const { return m_colorBlendState; }

    void setPrimitiveRasterizerState(const PrimitiveRasterizerState& state);
    void setDepthStencilState(const DepthStencilState& state);
    void setColorBlendState(const ColorBlendState& state);

    bool primitiveRasterizerStateOverridden() const { return m_primitiveRasterizerStateOverridden; }
    bool multisampleStateOverridden() const { return m_multisampleStateOverridden; }
    bool depthStencilStateOverridden() const { return m_depthStencilStateOverridden; }
    bool colorBlendStateOverridden() const { return m_colorBlendStateOverridden; }

    // Takes every state that is not overridden here from `defaults`.
    void applyDefaults(const RenderStateSet& defaults);

    OxBindings::Signal<RenderStateSet*>& changed() { return m_changed; }
    // Connecting to a set held by a property, which hands it out const.
    const OxBindings::Signal<RenderStateSet*>& changed() const { return m_changed; }

private:
    void connectStates();
    void copyStatesAndFlags(const RenderStateSet& other);
    void takeFrom(RenderStateSet& other);

    OxBindings::Signal<RenderStateSet*> m_changed;
    PrimitiveRasterizerState m_primitiveRasterizerState;
    MultisampleState m_multisampleState;
    DepthStencilState m_depthStencilState;
    ColorBlendState m_colorBlendState;
    bool m_primitiveRasterizerStateOverridden = false;
    bool m_multisampleStateOverridden = false;
    bool m_depthStencilStateOverridden = false;
    bool m_colorBlendStateOverridden = false;
    // The states die with the set, and their connections with them; the handles only name them.
    OxBindings::ConnectionHandle m_connections[4];
};

} // namespace Lumora
