#pragma once

#include <glm/vec2.hpp>

namespace tvk::lumora {

// The share of the viewport (width, height) that a picture covers when it is fitted in whole with
// its aspect ratio kept. A picture more than 2.5 times as wide as high is taken as two eyes side
// by side and fitted with half its width. A viewport or picture without area gives (1, 1).
glm::vec2 computeFitScale(float viewportWidth, float viewportHeight, float pictureWidth, float pictureHeight);

} // namespace tvk::lumora
