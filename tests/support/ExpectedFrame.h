#pragma once

#include <memory>

#include "platform/TimeSource.h"
#include "screen/Screen.h"

namespace dialclock::testing {

// The picture right after start-up, drawn with the real font.
const Screen& startUpFrame();

// What the screen must show once the pass for `time` is drawn: the start-up picture with only that
// second's captions and hands on it, drawn afresh.
std::unique_ptr<Screen> expectedFrame(const LocalTime& time);

}  // namespace dialclock::testing
