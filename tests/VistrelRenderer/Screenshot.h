#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

// The two eyes side by side as 8-bit RGBA, as a screenshot callback delivers them.
struct Screenshot
{
    std::vector<unsigned char> rgba;
    unsigned width = 0;
    unsigned height = 0;

    // Eye 0 from column 0, eye 1 from column eyeWidth().
    unsigned eyeWidth() const { return width / 2; }
    const unsigned char* eyePixel(unsigned eye, unsigned x, unsigned y) const
    {
        return &rgba[(std::size_t(y) * width + eye * eyeWidth() + x) * 4];
    }
};

using ScreenshotDelivery = std::function<void(const unsigned char*, unsigned, unsigned)>;

// Asks for a screenshot through `request` and runs frames until it arrives; a failure when it
// has not within `frameLimit` frames.
inline Screenshot takeScreenshot(const std::function<void(ScreenshotDelivery)>& request,
                                 const std::function<void()>& runFrame, int frameLimit)
{
    Screenshot shot;
    bool delivered = false;
    request([&](const unsigned char* rgba, unsigned width, unsigned height) {
        shot.rgba.assign(rgba, rgba + std::size_t(width) * height * 4);
        shot.width = width;
        shot.height = height;
        delivered = true;
    });
    for (int i = 0; i < frameLimit && !delivered; ++i)
        runFrame();
    EXPECT_TRUE(delivered) << "no screenshot within " << frameLimit << " frames";
    return shot;
}
