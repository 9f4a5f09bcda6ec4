#version 450

// The colour comes from specialization constants of mixed sizes: their offsets must line up.
layout(constant_id = 0) const float red = 0.0;
layout(constant_id = 1) const bool green = false;
layout(constant_id = 2) const int blue = 0;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(red, green ? 1.0 : 0.0, float(blue) / 255.0, 1.0);
}
