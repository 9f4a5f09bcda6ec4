#version 450

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoordIn;
layout(location = 2) in vec4 colorIn;

layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec4 color;

layout(push_constant) uniform PushConstants
{
    mat4 mvp;
} pushConstants;

void main()
{
    texCoord = texCoordIn;
    color = colorIn;
    gl_Position = pushConstants.mvp * vec4(position, 0.0, 1.0);
}
