#pragma once

namespace dialclock {

// What the screen shows now: the second last drawn and the directions the hands were drawn in,
// so that a pass can erase exactly what it drew. -1 is a second no reading gives, so the first
// reading always counts as new.
struct HandMemory {
    float previousSecond = -1;
    float previousSecondAngle = 0;
    float previousMinuteAngle = 0;
    float previousHourAngle = 0;
    // The minute and hour hands stand whole at those angles, drawn by the last pass, so that a
    // pass that leaves them there need only mend what it changed of them.
    bool minuteAndHourDrawn = false;
};

}  // namespace dialclock
