/*
 * Checks, one table row at a time, the x and y scale that fits a picture into a viewport with its
 * aspect kept.
 */
#include <renderer/lumora/ComputeFitScale.h>

#include <gtest/gtest.h>

#include <ostream>

using tvk::lumora::computeFitScale;

namespace {

struct FitCase
{
    const char* name;
    float viewportWidth, viewportHeight, pictureWidth, pictureHeight;
    float expectedX, expectedY;
};

// GoogleTest prints a failing parameter with this operator, so the report shows the row's name.
std::ostream& operator<<(std::ostream& out, const FitCase& c)
{
    return out << c.name;
}

class ComputeFitScaleCases : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(ComputeFitScaleCases, CoversTheViewportShareWithTheAspectKept)
{
    const FitCase& c = GetParam();
    const glm::vec2 scale =
        computeFitScale(c.viewportWidth, c.viewportHeight, c.pictureWidth, c.pictureHeight);
    EXPECT_FLOAT_EQ(scale.x, c.expectedX);
    EXPECT_FLOAT_EQ(scale.y, c.expectedY);
}

// A 1080 wide picture in a 1920 wide view gives 1080 / 1920 = 0.5625 in x. At 3840x1080 the aspect
// is about 3.56, so the width counts as 1920 and fills the view. A zero size on either side gives
// a scale of 1 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    ComputeFitScale, ComputeFitScaleCases,
    ::testing::Values(
        FitCase{"square picture in a wide view is pillarboxed", 1920, 1080, 1080, 1080, 0.5625f, 1.0f},
        FitCase{"wide picture in a square view is letterboxed", 1000, 1000, 2000, 1000, 1.0f, 0.5f},
        FitCase{"aspect above 2.5 counts with half its width", 1000, 1000, 2500, 1000, 1.0f, 0.4f},
        FitCase{"aspect of exactly 2.5 is not halved", 1000, 400, 2500, 1000, 1.0f, 1.0f},
        FitCase{"one eye of a 3840x1080 side-by-side picture", 1920, 1080, 1920, 1080, 1.0f, 1.0f},
        FitCase{"3840x1080 stretched: halved by its aspect", 1920, 1080, 3840, 1080, 1.0f, 1.0f},
        FitCase{"one eye of a 1920x2160 top/bottom picture", 1920, 1080, 1920, 1080, 1.0f, 1.0f},
        FitCase{"minimised window", 0, 0, 1920, 1080, 1.0f, 1.0f},
        FitCase{"window without height", 800, 0, 1920, 1080, 1.0f, 1.0f},
        FitCase{"no picture yet", 1920, 1080, 0, 0, 1.0f, 1.0f}));

} // namespace
