#pragma once

#include <memory>

#include "screen/Screen.h"

namespace dialclock::testing {

// The screen filled with single pixels of the sixteen colours drawn at random from a fixed seed,
// the same every time, its top-left pixel blue so that findPicture finds its corner.
std::unique_ptr<Screen> randomPicture();

}  // namespace dialclock::testing
