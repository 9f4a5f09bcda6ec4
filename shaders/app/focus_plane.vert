#version 450
#extension GL_EXT_multiview : require

// The focus-plane preview quad, given in world space.
layout(location = 0) in vec3 vertexPosition;

// Both eyes' cameras of the multiview pass, view 0 left, view 1 right.
struct EyeCamera {
    mat4 viewMatrix;
    mat4 inverseViewMatrix;
    mat4 projectionMatrix;
    mat4 inverseProjectionMatrix;
    mat4 viewProjectionMatrix;
    mat4 inverseViewProjectionMatrix;
    mat4 viewportMatrix;
};
layout(set = 1, binding = 0) uniform LumoraCamera {
    EyeCamera eye[2];
} camera;

void main()
{
    gl_Position = camera.eye[gl_ViewIndex].viewProjectionMatrix * vec4(vertexPosition, 1.0);
}
