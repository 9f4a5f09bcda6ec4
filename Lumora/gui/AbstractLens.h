#pragma once

#include <Lumora/gui/Component.h>

#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <glm/glm.hpp>

namespace Lumora {

// How a camera projects. The concrete lenses bind their projection matrices to these
// properties, so every change recomputes them at once.
class AbstractLens : public Component
{
public:
    enum class ProjectionType
    {
        Perspective = 0,
        Orthographic = 1,
    };

    AbstractLens() = default;

    virtual bool isStereo() const = 0;

    // Each sets the projection type first, then the values in argument order, each through the
    // property setter: a bound property throws and the values set before it keep their change.
    void setPerspectiveProjection(float verticalFieldOfView, float aspectRatio, float nearPlane,
                                  float farPlane);
    void setOrthographicProjection(float left, float right, float top, float bottom, float nearPlane,
                                   float farPlane);
    // The same orthographic volume with the edges in (left, right, bottom, top) order.
    void setFrustumProjection(float left, float right, float bottom, float top, float nearPlane,
                              float farPlane);

    OxBindings::Property<float> nearPlane{0.1f};
    OxBindings::Property<float> farPlane{1000.0f};
    OxBindings::Property<ProjectionType> projectionType{ProjectionType::Perspective};
    // Full vertical opening angle in degrees.
    OxBindings::Property<float> verticalFieldOfView{25.0f};
    // Width / height.
    OxBindings::Property<float> aspectRatio{1.0f};
    // Edges of the orthographic volume.
    OxBindings::Property<float> left{-0.5f};
    OxBindings::Property<float> right{0.5f};
    OxBindings::Property<float> top{-0.5f};
    OxBindings::Property<float> bottom{0.5f};

    // Emitted first thing in the concrete lenses' destructors.
    OxBindings::Signal<AbstractLens*> aboutToBeDestroyed;
    // Emitted whenever any projection matrix of the lens changes value.
    OxBindings::Signal<AbstractLens*> changed;
};

// The mono projection: orthographic from the edges, or perspective from field of view and aspect.
glm::mat4 projectionMatrixFromLens(float verticalFieldOfView, float aspectRatio, float left, float right,
                                   float top, float bottom, float nearPlane, float farPlane,
                                   AbstractLens::ProjectionType projectionType);

// One eye of a parallel (off-axis) stereo pair that agrees on the plane at convergenceDistance
// (below 0.01 counts as 0.01); with toeIn the mono projection, as the views then converge.
glm::mat4 stereoProjectionMatrixFromLens(float verticalFieldOfView, float aspectRatio, float left,
                                         float right, float top, float bottom, float nearPlane,
                                         float farPlane, AbstractLens::ProjectionType projectionType,
                                         float convergenceDistance, float interocularDistance, bool toeIn,
                                         bool leftEye);

} // namespace Lumora
