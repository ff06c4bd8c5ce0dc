#pragma once

#include "core/common/uCanvas.h"

// The colour that stands out against a background: far from mid-grey it is the negative; near
// mid-grey (where the negative would look the same) each channel moves 160 away from the middle.
TColor ContrastingColour(TColor background);

// The outline colour to draw on a background: the wanted colour when some channel differs from
// the background by more than 128, else the background's contrasting colour.
TColor VisibleOutlineColour(TColor background, TColor wanted);
