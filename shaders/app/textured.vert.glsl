// The vertex stage of the textured pairs: world position and normal, and the first two
// texture coordinates, for both eyes.

#include "stereo_vertex.glsl"
#include "scene.glsl"

layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;
layout(location = 2) in vec3 vertexTexCoord;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out vec2 texCoord;

void main()
{
    emitStereoEye();
    const vec4 world = entity.model * vec4(vertexPosition, 1.0);
    worldPosition = world.xyz;
    worldNormal = finiteOrZero(transpose(inverse(mat3(entity.model))) * vertexNormal);
    texCoord = finiteOrZero(vertexTexCoord).xy;
    gl_Position = camera.eye[STEREO_EYE].viewProjectionMatrix * world;
}
