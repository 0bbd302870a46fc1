#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "screen/Screen.h"

namespace dialclock::testing {

// A screen as text, one character a pixel and a line a row, so a golden frame can be read and
// diffed: '.' blue, '#' black, 'Y' yellow, 'C' light cyan, 'R' light red, hex digits otherwise.
std::string frameAsText(const Screen& screen);
bool frameFromText(const std::string& text, Screen& screen);

// Equal, or a failure naming how many pixels differ and the first one; both pictures are then
// written as PPM files beside the test binary.
::testing::AssertionResult framesEqual(const Screen& expected, const Screen& actual, const std::string& name);

std::filesystem::path sourcePath(const std::string& relative);

}  // namespace dialclock::testing
