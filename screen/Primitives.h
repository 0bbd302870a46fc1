#pragma once

#include "screen/Colour.h"

namespace dialclock {

class Screen;

// A point in screen pixels with real coordinates; the primitives round it on entry.
struct PointF {
    float x = 0;
    float y = 0;
    friend bool operator==(PointF, PointF) = default;
};

// Rounds to the nearest integer, halves to the even neighbour (2.5 to 2, 3.5 to 4).
int roundHalfToEven(double value);

// Fills the box between two corners, both included, given in either order.
void fillBox(Screen& screen, int x1, int y1, int x2, int y2, ColourIndex colour);

// A line between the rounded end points. The minor coordinate steps once the exact line is a
// quarter pixel past it: (0, 0)-(4, 1) sets (0, 0), (1, 1), (2, 1), (3, 1), (4, 1).
void drawLine(Screen& screen, PointF from, PointF to, ColourIndex colour);

// drawLine again over the same line drawn whole in `colour` before the screen's damage was last
// cleared. The screen ends the same as after drawLine, but only the pixels the damage says may
// have changed since are looked at.
void redrawLine(Screen& screen, PointF from, PointF to, ColourIndex colour);

void plotPoint(Screen& screen, PointF point, ColourIndex colour);

// The midpoint circle around the rounded centre with the rounded radius.
void drawCircle(Screen& screen, PointF centre, float radius, ColourIndex colour);

}  // namespace dialclock
