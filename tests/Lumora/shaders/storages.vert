#version 450
// The engine's standard blocks as a forward shader declares them.
layout(set = 0, binding = 0) uniform LumoraEntity { mat4 model; } entity;
layout(set = 1, binding = 0) uniform LumoraCamera { mat4 viewProjection; } camera;

layout(location = 0) in vec3 vertexPosition;

void main()
{
    gl_Position = camera.viewProjection * entity.model * vec4(vertexPosition, 1.0);
}
