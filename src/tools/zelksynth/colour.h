// From the RGB canvas to the 4:2:0 pictures the Y4M files hold.
#pragma once
#include "canvas.h"
#include "sdk/encode/media/y4mwriter.h"

namespace zelksynth {

// Studio-range BT.601 (luma 16 to 235, chroma centred on 128), the range the player's
// conversion expects; each chroma sample from the mean colour of its 2 x 2 pixels (fewer at an
// odd right or bottom edge).
void ToYuv420(const Canvas& canvas, zelk::enc::Picture420& picture);

// An alpha movie keeps the opacity in the luma at full range (0 clear, 255 opaque) and grey
// chroma; the canvas's red channel holds the opacity.
void ToAlphaPicture(const Canvas& canvas, zelk::enc::Picture420& picture);

}  // namespace zelksynth
