#version 450
struct Light { vec4 color; vec4 position; };
layout(set = 1, binding = 0) uniform Entity { mat4 model; } entity;
layout(set = 0, binding = 1) uniform sampler2D textures[2][3];
layout(set = 2, binding = 0) uniform Lights { Light lights[8]; uint count; } lights;
layout(set = 2, binding = 1) uniform LightsData { vec4 ambient; } lightsData;
layout(push_constant) uniform FragmentPush { layout(offset = 16) vec4 factor; } push;

layout(location = 0) in vec3 color;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(textures[1][2], color.xy) * push.factor * entity.model[0] * lights.lights[0].color
              + lightsData.ambient * float(lights.count);
}
