#pragma once

#include <Lumora/gui/ApplicationLayer.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

namespace Lumora {
class SpatialAspect;
class StereoCamera;
} // namespace Lumora

namespace tvk::lumora {

class Cursor;
class FocusArea;
class LumoraWindow;

// Once per frame, before the aspects: puts the 3D cursor on the surface under the mouse (or, over
// empty background, under the mouse on the convergence plane) and, with auto focus on, measures
// the mean distance to what the focus area's four corners see.
class PickingApplicationLayer : public Lumora::ApplicationLayer
{
public:
    // The aspect answers the ray queries; the engine owns it.
    explicit PickingApplicationLayer(Lumora::SpatialAspect* spatialAspect);

    OxBindings::Property<bool> autoFocus{false};
    OxBindings::Property<FocusArea*> focusArea{nullptr};
    OxBindings::Property<Cursor*> cursor{nullptr};
    OxBindings::Property<LumoraWindow*> window{nullptr};
    OxBindings::Property<Lumora::StereoCamera*> camera{nullptr};
    // The mean distance in scene units, to three decimals. Not emitted when no corner hits.
    OxBindings::Signal<float> autoFocusDistanceChanged;

    void processFrame() override;

private:
    void updateCursor();
    void updateAutoFocus();

    Lumora::SpatialAspect* m_spatialAspect = nullptr;
};

} // namespace tvk::lumora
