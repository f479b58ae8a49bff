// SPDX-License-Identifier: MIT
#include "platform/Twips.h"

#include <cmath>

namespace quillmark {

// Converts between twips and pixels at 1440 per inch, rounding to nearest: 100 twips at 96 dpi is
// 6.67, so 7 pixels.
int twipsToPixels(int twips, double dpi)
{
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int pixelsToTwips(int pixels, double dpi)
{
    return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

} // namespace quillmark
