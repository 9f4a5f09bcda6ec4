#version 450
// Shows the translation of the entity's world matrix as a colour.
layout(set = 0, binding = 0) uniform LumoraEntity { mat4 model; } entity;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(entity.model[3].xyz, 1.0);
}
