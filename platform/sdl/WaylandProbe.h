#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace dialclock {

// The compositor's socket as the Wayland client library finds it: WAYLAND_DISPLAY ("wayland-0"
// when unset) as an absolute path, else inside XDG_RUNTIME_DIR; nothing without a runtime folder.
std::optional<std::string> waylandSocketPath(const char* waylandDisplay, const char* runtimeDirectory);

// Whether the compositor on `descriptor` lists its globals, among them a compositor and a seat,
// and confirms a sync, every message of its answer well-formed (header, size, object, event), all
// within `answerLimit`. A compositor that closes, answers garbage, reports an error, says nothing
// or has no seat (no keyboard) fails.
bool waylandServerAnswersOn(int descriptor, std::chrono::milliseconds answerLimit);

bool waylandServerAnswers(const std::string& socketPath, std::chrono::milliseconds answerLimit);

}  // namespace dialclock
