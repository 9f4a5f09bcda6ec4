/*
 * Links a renderer to its overlay's lifetime through the overlay's destruction signal.
 */
#include "AbstractOverlayRenderer.h"

#include "AbstractOverlay.h"

namespace Lumora {

// `overlay` must not be null: its signal is connected here.
AbstractOverlayRenderer::AbstractOverlayRenderer(AbstractOverlay* overlay, Renderer* renderer)
    : m_overlay(overlay), m_renderer(renderer), m_overlayConnection(overlay->aboutToBeDestroyed.connect(
                                                    [this](AbstractOverlay*) { m_overlay = nullptr; }))
{
}

AbstractOverlayRenderer::~AbstractOverlayRenderer() = default;

} // namespace Lumora
