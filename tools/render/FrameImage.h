#pragma once

#include <filesystem>

namespace dialclock {

class Screen;

// Writes the screen through the palette as a 640 x 480 picture: P6 PPM, or an indexed PNG.
// False when the file cannot be written.
bool writePpm(const Screen& screen, const std::filesystem::path& path);
bool writePng(const Screen& screen, const std::filesystem::path& path);

}  // namespace dialclock
