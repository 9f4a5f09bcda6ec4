/*
 * Bundles four render states, each with a flag telling whether it was overridden. A change in a
 * state reaches the set through a connection that raises the flag and re-emits the change as the
 * set's own. Writes from options, setters and assignments all take that path, so copies and moves
 * have to put the flags right afterwards. applyDefaults fills in the states whose flag is still
 * down.
 */
#include "RenderStateSet.h"

#include <utility>

namespace Lumora {

RenderStateSet::RenderStateSet(RenderStateSetOptions options)
{
    connectStates();
    // Applied after connecting, so every state that differs from its defaults ends overridden.
    m_primitiveRasterizerState = PrimitiveRasterizerState(options.primitiveRasterizerState);
    m_multisampleState.samples.set(options.multisampleState.samples);
    m_depthStencilState = DepthStencilState(options.depthStencilState);
    m_colorBlendState = ColorBlendState(std::move(options.colorBlendState));
}

// Delegation connects this set's own states before any value arrives.
RenderStateSet::RenderStateSet(const RenderStateSet& other) : RenderStateSet()
{
    copyStatesAndFlags(other);
}

RenderStateSet& RenderStateSet::operator=(const RenderStateSet& other)
{
    if (this != &other)
        copyStatesAndFlags(other);
    return *this;
}

RenderStateSet::RenderStateSet(RenderStateSet&& other) : RenderStateSet()
{
    takeFrom(other);
}

RenderStateSet& RenderStateSet::operator=(RenderStateSet&& other)
{
    if (this != &other)
        takeFrom(other);
    return *this;
}

RenderStateSet::~RenderStateSet() = default;

void RenderStateSet::connectStates()
{
    // The flag goes up before the signal, so a listener already sees the state as overridden.
    m_connections[0] = m_primitiveRasterizerState.changed.connect([this](PrimitiveRasterizerState*) {
        m_primitiveRasterizerStateOverridden = true;
        m_changed.emit(this);
    });
    m_connections[1] = m_multisampleState.changed.connect([this](MultisampleState*) {
        m_multisampleStateOverridden = true;
        m_changed.emit(this);
    });
    m_connections[2] = m_depthStencilState.changed.connect([this](DepthStencilState*) {
        m_depthStencilStateOverridden = true;
        m_changed.emit(this);
    });
    m_connections[3] = m_colorBlendState.changed.connect([this](ColorBlendState*) {
        m_colorBlendStateOverridden = true;
        m_changed.emit(this);
    });
}

void RenderStateSet::copyStatesAndFlags(const RenderStateSet& other)
{
    m_primitiveRasterizerState = other.m_primitiveRasterizerState;
    m_multisampleState = other.m_multisampleState;
    m_depthStencilState = other.m_depthStencilState;
    m_colorBlendState = other.m_colorBlendState;
    // Must follow the assignments above, which raise flags here wherever a value differed, even if
    // the other set never overrode that state.
    m_primitiveRasterizerStateOverridden = other.m_primitiveRasterizerStateOverridden;
    m_multisampleStateOverridden = other.m_multisampleStateOverridden;
    m_depthStencilStateOverridden = other.m_depthStencilStateOverridden;
    m_colorBlendStateOverridden = other.m_colorBlendStateOverridden;
}

namespace {

// Takes the source's state, leaves the default in its place, and gives the taken one to `target`.
template <typename State>
void moveState(State& source, State& target)
{
    const State taken = source;
    // A source that was not at its defaults announces this reset and raises its own flag.
    source = State();
    target = taken;
}

} // namespace

void RenderStateSet::takeFrom(RenderStateSet& other)
{
    moveState(other.m_primitiveRasterizerState, m_primitiveRasterizerState);
    moveState(other.m_multisampleState, m_multisampleState);
    moveState(other.m_depthStencilState, m_depthStencilState);
    moveState(other.m_colorBlendState, m_colorBlendState);
    // Read only after the moves, which can raise flags on both sides. If the target had line width
    // 2 and the source an untouched 1, the move raises the target's flag and the exchange lowers
    // it again.
    m_primitiveRasterizerStateOverridden = std::exchange(other.m_primitiveRasterizerStateOverridden, false);
    m_multisampleStateOverridden = std::exchange(other.m_multisampleStateOverridden, false);
    m_depthStencilStateOverridden = std::exchange(other.m_depthStencilStateOverridden, false);
    m_colorBlendStateOverridden = std::exchange(other.m_colorBlendStateOverridden, false);
}

// Flags take no part: a state changed and then set back to its default equals an untouched one.
bool RenderStateSet::operator==(const RenderStateSet& other) const
{
    return m_primitiveRasterizerState == other.m_primitiveRasterizerState &&
           m_multisampleState == other.m_multisampleState && m_depthStencilState == other.m_depthStencilState &&
           m_colorBlendState == other.m_colorBlendState;
}

// Raises the flag only if some setting differs, so giving a fresh set the default state leaves it
// open to applyDefaults. Two differing settings emit the set's change twice.
void RenderStateSet::setPrimitiveRasterizerState(const PrimitiveRasterizerState& state)
{
    m_primitiveRasterizerState = state;
}

void RenderStateSet::setDepthStencilState(const DepthStencilState& state)
{
    m_depthStencilState = state;
}

void RenderStateSet::setColorBlendState(const ColorBlendState& state)
{
    m_colorBlendState = state;
}

void RenderStateSet::applyDefaults(const RenderStateSet& defaults)
{
    // Filling in goes through the same connection: a state that took a differing default counts as
    // overridden from then on, and a later call with other defaults leaves it alone.
    if (!m_primitiveRasterizerStateOverridden)
        m_primitiveRasterizerState = defaults.m_primitiveRasterizerState;
    if (!m_multisampleStateOverridden && &defaults != this)
        m_multisampleState = defaults.m_multisampleState;
    if (!m_depthStencilStateOverridden)
        m_depthStencilState = defaults.m_depthStencilState;
    if (!m_colorBlendStateOverridden && &defaults != this)
        m_colorBlendState = defaults.m_colorBlendState;
}

} // namespace Lumora
