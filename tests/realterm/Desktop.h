#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace dialclock::testing {

// A screenshot: 8-bit RGB, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// A private X server (Xvfb, on a display number it picks itself), and for Wayland clients a weston
// nested in it. Its home and runtime folders are temporary, so no
// terminal remembers a window size from an earlier run.
class Desktop {
public:
    struct Size {
        int width;
        int height;
    };
    // `waylandOutput` gives weston an output of that size inside the X screen, showing one client
    // fullscreen (`kiosk`) or as a window at its own size.
    Desktop(Size screen, std::optional<Size> waylandOutput = std::nullopt, bool kiosk = true);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& display() const { return display_; }
    const std::filesystem::path& home() const { return home_; }
    // The environment a client on this desktop starts with.
    std::vector<std::pair<std::string, std::string>> environment() const;
    std::optional<Screenshot> screenshot() const;
    void saveScreenshot(const std::filesystem::path& png) const;

private:
    std::filesystem::path home_;
    std::string display_;
    std::string waylandSocket_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> compositor_;
};

}  // namespace dialclock::testing
