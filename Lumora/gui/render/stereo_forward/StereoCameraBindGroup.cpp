/*
 * Builds the options that tie one uniform buffer to set 1 and supply its bytes through a callback,
 * which joins two camera blocks with view 0 first.
 */
#include "StereoCameraBindGroup.h"

#include <Lumora/gui/render/StandardUniformData.h>

namespace Lumora {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint32_t cameraKind = 1;
constexpr uint32_t cameraSet = 1;

BindGroupHandler::Options cameraOptions(StereoForwardAlgorithm::StereoCameraBindGroup* self)
{
    // The options keep the raw self pointer, in the callback and as the buffer's address, so the
    // object must stay where it was built.
    return uniformBufferOptions(cameraKind, cameraSet, Render::StandardResourceType::Camera, &self->buffer,
                                StereoForwardAlgorithm::StereoCameraBindGroup::bufferSize,
                                [self](Renderer*) { return self->uniformData(); });
}

} // namespace

StereoForwardAlgorithm::StereoCameraBindGroup::StereoCameraBindGroup() : BindGroupHandler(cameraOptions(this))
{
}

std::vector<uint8_t> StereoForwardAlgorithm::StereoCameraBindGroup::uniformData() const
{
    std::vector<uint8_t> bytes = Render::cameraUniformData(mono ? centre : left);
    const std::vector<uint8_t> second = Render::cameraUniformData(mono ? centre : right);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

} // namespace Lumora
