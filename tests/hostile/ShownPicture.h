#pragma once

#include <string>

#include <gtest/gtest.h>

#include "TerminalPicture.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace dialclock::testing {

using PictureMode = TerminalDisplay::Mode;

// What a terminal of `size` shows after the last whole repaint in `output` and what followed it.
TerminalPicture pictureSinceLastRepaint(const std::string& output, const TerminalSize& size);

// The picture shows `screen` exactly, the way `mode` lays it out on a terminal of `size` (sixel at
// scale 1, as the played terminal limits it).
::testing::AssertionResult showsScreen(const TerminalPicture& picture, const Screen& screen, PictureMode mode,
                                       const TerminalSize& size);

// The picture is the expected frame of the local time of one of the last few seconds.
::testing::AssertionResult showsTimeOfNow(const TerminalPicture& picture, PictureMode mode, const TerminalSize& size);

}  // namespace dialclock::testing
