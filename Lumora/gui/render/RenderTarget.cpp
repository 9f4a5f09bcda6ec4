/*
 * Stores what every render target is given at construction and anchors the virtual destructor.
 */
#include <Lumora/gui/render/RenderTarget.h>

#include <utility>

namespace Lumora {

RenderTarget::RenderTarget(Type type, std::shared_ptr<spdlog::logger> logger, OxGpu::Device* device)
    : m_type(type), m_logger(std::move(logger)), m_device(device)
{
}

RenderTarget::~RenderTarget() = default;

} // namespace Lumora
