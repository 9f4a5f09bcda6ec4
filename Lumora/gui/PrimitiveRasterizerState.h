#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

namespace Lumora {

struct PrimitiveRasterizerStateOptions
{
    OxGpu::PrimitiveTopology topology{OxGpu::PrimitiveTopology::TriangleList};
    bool primitiveRestart{false};
    OxGpu::Flags cullMode{0}; // CullModeFlagBits
    OxGpu::FrontFace frontFace{OxGpu::FrontFace::CounterClockwise};
    OxGpu::PolygonMode polygonMode{OxGpu::PolygonMode::Fill};
    uint32_t patchControlPoints{0};
    OxGpu::DepthBiasOptions depthBias{};
    float lineWidth{1.0f};
};

// How a draw's primitives are assembled and rasterised; `changed` fires once per setting that changes.
class PrimitiveRasterizerState
{
public:
    explicit PrimitiveRasterizerState(PrimitiveRasterizerStateOptions options = {});
    // A copy has connections of its own and takes the other's settings.
    PrimitiveRasterizerState(const PrimitiveRasterizerState& other);
    PrimitiveRasterizerState& operator=(const PrimitiveRasterizerState& other);

    bool operator==(const PrimitiveRasterizerState& other) const;

    OxBindings::Property<OxGpu::PrimitiveTopology> topology;
    OxBindings::Property<bool> primitiveRestart;
    OxBindings::Property<OxGpu::Flags> cullMode;
    OxBindings::Property<OxGpu::FrontFace> frontFace;
    OxBindings::Property<OxGpu::PolygonMode> polygonMode;
    OxBindings::Property<uint32_t> patchControlPoints;
    OxBindings::Property<OxGpu::DepthBiasOptions> depthBias;
    OxBindings::Property<float> lineWidth;

    OxBindings::Signal<PrimitiveRasterizerState*> changed;
};

} // namespace Lumora
