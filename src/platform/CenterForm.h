// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace quillmark {

class Platform;

// Places window horizontally centred on the screen and slightly above the vertical centre, from the window's
// size and the screen's, both taken in twips. Changes only the window's position.
void CenterForm(QWidget& window, Platform& platform);

// Places control at (left, top) with the size (width, height), all in twips, each to the nearest pixel.
void placeInTwips(QWidget& control, Platform& platform, int left, int top, int width, int height);

} // namespace quillmark
