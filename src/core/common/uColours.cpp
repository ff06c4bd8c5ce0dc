/*
 * Picks outline and text colours that stay visible on a given background, working channel by
 * channel on red, green and blue.
 */
#include "core/common/uColours.h"

#include <algorithm>
#include <cstdlib>

TColor ContrastingColour(TColor background)
{
    int r = RedOf(background), g = GreenOf(background), b = BlueOf(background);
    // The sum can be at most 384. White (381) turns black, while (100,100,100) scores 84 and moves
    // each channel to 255.
    int distance = std::abs(r - 128) + std::abs(g - 128) + std::abs(b - 128);
    if (distance >= 320)
        return RGBColor(255 - r, 255 - g, 255 - b);
    auto shift = [](int c) { return c < 128 ? std::min(255, c + 160) : std::max(0, c - 160); };
    return RGBColor(shift(r), shift(g), shift(b));
}

TColor VisibleOutlineColour(TColor background, TColor wanted)
{
    if (std::abs(RedOf(background) - RedOf(wanted)) > 128
        || std::abs(GreenOf(background) - GreenOf(wanted)) > 128
        || std::abs(BlueOf(background) - BlueOf(wanted)) > 128)
        return wanted;
    return ContrastingColour(background);
}
