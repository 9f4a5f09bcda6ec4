#version 450
// Object-space positions are the clip coordinates: the geometry ignores every camera.
layout(location = 0) in vec3 vertexPosition;

void main()
{
    gl_Position = vec4(vertexPosition, 1.0);
}
