// SPDX-License-Identifier: MIT
#include "platform/CenterForm.h"

#include "core/text.h"
#include "platform/Platform.h"
#include "platform/Twips.h"

#include <QWidget>

namespace quillmark {

void CenterForm(QWidget& window, Platform& platform)
{
    const double dpiX = platform.logicalDpiX();
    const double dpiY = platform.logicalDpiY();
    const QSize screen = platform.screenSize();
    // Example in twips: a 15360 by 11520 screen and a 6000 by 4320 window give left (15360-6000)/2
    // = 4680 and top round(7200*0.95)/2 = 3420, above the true 3600.
    const auto placement
        = core::centerPosition(pixelsToTwips(screen.width(), dpiX), pixelsToTwips(screen.height(), dpiY),
            pixelsToTwips(window.width(), dpiX), pixelsToTwips(window.height(), dpiY));
    // Each axis converts back with its own DPI, matching how its sizes went in.
    window.move(twipsToPixels(placement.left, dpiX), twipsToPixels(placement.top, dpiY));
}

void placeInTwips(QWidget& control, Platform& platform, int left, int top, int width, int height)
{
    const double dpiX = platform.logicalDpiX();
    const double dpiY = platform.logicalDpiY();
    // Left and width use the horizontal DPI, top and height the vertical one.
    control.setGeometry(
        twipsToPixels(left, dpiX), twipsToPixels(top, dpiY), twipsToPixels(width, dpiX), twipsToPixels(height, dpiY));
}

} // namespace quillmark
