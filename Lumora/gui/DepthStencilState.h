/*
 * Holds depth and stencil settings in two forms: plain values to build from, and observable
 * properties to change later. The plain values are copied in at construction; from then on the
 * properties report to one signal, so a listener needs a single connection.
 */
#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

namespace Lumora {

struct DepthStencilStateOptions
{
    OxGpu::Format format{OxGpu::Format::UNDEFINED};
    // With these defaults the test runs, but Always passes every fragment and, with writes off,
    // the stored depth stays as it was.
    bool depthTestEnabled{true};
    bool depthWritesEnabled{false};
    OxGpu::CompareOperation depthCompareOperation{OxGpu::CompareOperation::Always};
    bool stencilTestEnabled{false};
    OxGpu::StencilOperationOptions stencilFront{};
    OxGpu::StencilOperationOptions stencilBack{};
    // Asks the pipeline for a depth-stencil resolve attachment.
    bool resolveDepthStencil{false};
};

// How a draw tests and writes depth and stencil.
class DepthStencilState
{
public:
    explicit DepthStencilState(DepthStencilStateOptions options = {});
    DepthStencilState(const DepthStencilState& other);
    DepthStencilState& operator=(const DepthStencilState& other);

    bool operator==(const DepthStencilState& other) const;

    OxBindings::Property<OxGpu::Format> format;
    OxBindings::Property<bool> depthTestEnabled;
    OxBindings::Property<bool> depthWritesEnabled;
    OxBindings::Property<OxGpu::CompareOperation> depthCompareOperation;
    OxBindings::Property<bool> stencilTestEnabled;
    OxBindings::Property<OxGpu::StencilOperationOptions> stencilFront;
    OxBindings::Property<OxGpu::StencilOperationOptions> stencilBack;
    OxBindings::Property<bool> resolveDepthStencil;

    // Carries the address of the changed state, so one slot can serve several states.
    OxBindings::Signal<DepthStencilState*> changed;
};

} // namespace Lumora
