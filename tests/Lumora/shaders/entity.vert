#version 450
// Inputs are declared out of location order on purpose.
layout(set = 1, binding = 0) uniform Entity { mat4 model; } entity;
layout(set = 0, binding = 0) uniform MyCamera { mat4 view; mat4 projection; } camera;
layout(push_constant) uniform VertexPush { vec4 tint; } push;

layout(location = 1) in vec3 vertexNormal;
layout(location = 0) in vec3 vertexPosition;
layout(location = 3) in uvec4 boneIds;
layout(location = 2) in vec2 vertexTexCoord;

layout(location = 0) out vec3 color;

void main()
{
    gl_Position = camera.projection * camera.view * entity.model * vec4(vertexPosition, 1.0);
    color = vertexNormal + vec3(vertexTexCoord, float(gl_VertexIndex)) + vec3(boneIds.xyz) * push.tint.xyz;
}
