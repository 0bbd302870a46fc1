#pragma once

#include <memory>

#include "platform/TimeSource.h"
#include "screen/Screen.h"

namespace dialclock::testing {

// The picture right after start-up, drawn with the real font.
const Screen& startUpFrame();

// What the screen must show once the pass for `time` is drawn: the start-up picture with only that
// second's captions and hands on it, drawn afresh. Compared with a frame after several passes, it
// catches what the passes leave behind (a hand not erased, a caption not restored) and a wrong
// drawing order (a caption over a hand, the minute hand over the hour hand). It cannot catch a
// fault in where a hand ends or how a line or a caption is drawn: it draws with the program's own
// readClock, handEnd, drawLine, drawText and caption texts, so such a fault is on both sides of the
// comparison. The goldens and the hand-end table pin those with values from outside the program.
std::unique_ptr<Screen> expectedFrame(const LocalTime& time);

}  // namespace dialclock::testing
