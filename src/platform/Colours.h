// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>

namespace quillmark {

// The colours of the grey faces the windows were designed with (the status panels and the About window), taken
// from the desktop's palette. A light palette keeps the designed look: a light grey face, black text, a navy bar
// with white text over it, black and white lines. A dark palette (its text lighter than its windows) gets its own
// button face and text, highlight and its shadow and light lines instead, so text stays light on a dark face.
struct FaceColours
{
    QColor face;
    QColor text;
    QColor bar;
    QColor textOverBar;
    QColor shadowLine;
    QColor lightLine;
};

bool isDarkPalette(const QPalette& palette);
FaceColours faceColours(const QPalette& palette);
// palette with the face and text of faceColours as its window colours.
QPalette facePalette(const QPalette& palette);

} // namespace quillmark
