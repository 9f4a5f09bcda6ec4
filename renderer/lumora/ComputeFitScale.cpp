#include "ComputeFitScale.h"

namespace tvk::lumora {

glm::vec2 computeFitScale(float viewportWidth, float viewportHeight, float pictureWidth, float pictureHeight)
{
    // A minimised window or a picture not yet known would otherwise divide by zero.
    if (!(viewportWidth > 0.0f && viewportHeight > 0.0f && pictureWidth > 0.0f && pictureHeight > 0.0f))
        return {1.0f, 1.0f};

    float aspect = pictureWidth / pictureHeight;
    if (aspect > 2.5f)
        aspect = (pictureWidth * 0.5f) / pictureHeight;
    float width = aspect * viewportHeight;
    float height = width / aspect;
    if (width > viewportWidth) {
        width = viewportWidth;
        height = viewportWidth / aspect;
    }
    if (height > viewportHeight) {
        height = viewportHeight;
        width = aspect * viewportHeight;
    }
    return {width / viewportWidth, height / viewportHeight};
}

} // namespace tvk::lumora
