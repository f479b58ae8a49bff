// SPDX-License-Identifier: MIT
#include "platform/Colours.h"

namespace quillmark {

bool isDarkPalette(const QPalette& palette)
{
    // Equal lightness counts as light, so such a palette keeps the designed greys.
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

FaceColours faceColours(const QPalette& palette)
{
    if (!isDarkPalette(palette))
        return { QColor(0xC0, 0xC0, 0xC0), Qt::black, QColor(0x00, 0x00, 0x80), Qt::white, Qt::black, Qt::white };
    return { palette.color(QPalette::Button), palette.color(QPalette::ButtonText), palette.color(QPalette::Highlight),
        palette.color(QPalette::HighlightedText), palette.color(QPalette::Shadow), palette.color(QPalette::Light) };
}

QPalette facePalette(const QPalette& palette)
{
    const FaceColours colours = faceColours(palette);
    // Starting from a copy keeps every other role as the desktop set it; only the window
    // background and its text are replaced.
    QPalette face = palette;
    face.setColor(QPalette::Window, colours.face);
    face.setColor(QPalette::WindowText, colours.text);
    return face;
}

} // namespace quillmark
