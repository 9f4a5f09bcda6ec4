#version 450

// A full-screen quad from the vertex index alone: two triangles, no vertex buffer.
layout(location = 0) out vec3 unusedColor;
layout(location = 1) out vec2 texCoord;

const vec2 positions[6] = vec2[](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0),
                                 vec2(1.0, 1.0), vec2(1.0, -1.0), vec2(-1.0, -1.0));
const vec2 texCoords[6] = vec2[](vec2(0.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 1.0),
                                 vec2(1.0, 1.0), vec2(1.0, 0.0), vec2(0.0, 0.0));

void main()
{
    texCoord = texCoords[gl_VertexIndex];
    gl_Position = vec4(positions[gl_VertexIndex], 0.5, 1.0);
}
