#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "screen/Screen.h"

namespace dialclock::testing {

// Splits what the program sent to a kitty terminal with synchronized output into its frames and
// calls `each` with the picture the terminal shows after each one, as colour indices. `problem` is
// empty, or says why the picture cannot be trusted: a decoding failure, not exactly one image
// shown, or a pixel whose RGB is not exactly a palette colour.
void forEachKittyFrame(std::string_view output,
                       const std::function<void(const Screen& picture, const std::string& problem)>& each);

}  // namespace dialclock::testing
