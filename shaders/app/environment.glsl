// The environment images are equirectangular: longitude across, latitude down.

const float Pi = 3.14159265358979;

// direction: unit vector; mirror: -1 flips the image horizontally; gamma: the image's encoding.
vec3 environment(sampler2D image, vec3 direction, float mirror, float gamma)
{
    const vec2 uv = vec2(atan(direction.z, direction.x * sign(mirror + 0.5)) / (2.0 * Pi) + 0.5,
                         acos(clamp(direction.y, -1.0, 1.0)) / Pi);
    return pow(texture(image, uv).rgb, vec3(max(gamma, 0.01)));
}
