#pragma once

#include <string>

#include <gtest/gtest.h>

#include "ShowsScreen.h"
#include "TerminalPicture.h"
#include "platform/terminal/PictureLayout.h"

namespace dialclock::testing {

// What a terminal of `size` shows after the last whole repaint in `output` and what followed it.
TerminalPicture pictureSinceLastRepaint(const std::string& output, const TerminalSize& size);

// The picture is the expected frame of the local time of one of the last few seconds.
::testing::AssertionResult showsTimeOfNow(const TerminalPicture& picture, PictureMode mode, const TerminalSize& size);

}  // namespace dialclock::testing
