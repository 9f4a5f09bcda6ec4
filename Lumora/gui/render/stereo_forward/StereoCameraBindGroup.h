#pragma once

#include <Lumora/gui/render/CameraData.h>
#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <OxGpu/Buffer.h>

#include <cstdint>
#include <vector>

namespace Lumora {

// Both eyes' camera blocks in one uniform buffer, view 0 then view 1, so that a stereo shader
// picks its eye by index (the view index, or the layer on the layered path). One buffer serves
// both frames in flight: the barrier before every upload orders it after the previous frame's
// reads.
class StereoForwardAlgorithm::StereoCameraBindGroup
    : public Render::BuildingBlocks::BindGroups::BindGroupHandler
{
public:
    static constexpr uint64_t blockSize = 448;
    static constexpr uint64_t bufferSize = 2 * blockSize;

    StereoCameraBindGroup();

    // The 896 bytes uploaded: centre twice in mono, else left then right.
    std::vector<uint8_t> uniformData() const;

    OxGpu::Buffer buffer;
    bool mono{false};
    CameraData left;
    CameraData right;
    CameraData centre;
};

} // namespace Lumora
