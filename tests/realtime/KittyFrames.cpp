/*
 * Cuts the bytes sent to a kitty terminal into frames and reads each one back as a picture of
 * palette indices. All slices go in order into one terminal model, so its state carries over from
 * frame to frame. After a frame the one image of the screen's size is looked up there and read
 * pixel by pixel, and the callback gets the picture together with a problem text.
 */
#include "KittyFrames.h"

#include "TerminalPicture.h"
#include "TerminalPlayer.h"

namespace dialclock::testing {

namespace {

constexpr std::string_view frameEnd = "\x1b[?2026l";
constexpr std::string_view frameStart = "\x1b[?2026h";

// The one whole-screen image, with whatever lies over it.
std::string pictureOf(const TerminalPicture& terminal, Screen& picture)
{
    if (!terminal.problems().empty()) return "decoding: " + terminal.problems().front();
    const TerminalPicture::KittyImage* base = nullptr;
    for (const auto& [id, image] : terminal.kittyImages()) {
        if (image.width != Screen::width || image.height != Screen::height) continue;
        if (base) return "two whole-screen kitty images shown";
        base = &image;
    }
    if (!base) return "no whole-screen kitty image among " + std::to_string(terminal.kittyImages().size());
    // The image may start inside a cell, so its corner is the cell's position in pixels plus the
    // offset within that cell.
    const int left = base->column * TerminalPlayer::cellWidth + base->offsetX;
    const int top = base->row * TerminalPlayer::cellHeight + base->offsetY;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) {
            const std::uint8_t* rgb = terminal.kittyPixel(left + x, top + y);
            const int index = paletteIndexOf(rgb[0], rgb[1], rgb[2]);
            if (index < 0) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is no palette colour";
            picture.setPixel(x, y, static_cast<ColourIndex>(index));
        }
    return {};
}

}  // namespace

void forEachKittyFrame(std::string_view output, const std::function<void(const Screen& picture, const std::string& problem)>& each)
{
    TerminalPicture terminal(TerminalPlayer::columns, TerminalPlayer::rows, TerminalPlayer::cellWidth, TerminalPlayer::cellHeight);
    Screen picture;
    for (std::size_t end = output.find(frameEnd); end != std::string_view::npos; end = output.find(frameEnd)) {
        // The slice begins right after the previous frame end, so bytes sent between two frames
        // are fed too. Bytes after the last frame end never reach the terminal.
        const std::string_view frame = output.substr(0, end + frameEnd.size());
        terminal.feed(frame);
        output.remove_prefix(frame.size());
        // The terminal given back ends a synchronized update too, one that never began.
        if (frame.find(frameStart) == std::string_view::npos) continue;
        // One Screen serves all frames. When a problem is returned it holds old or partly written
        // pixels, so the callback must look at the problem first.
        const std::string problem = pictureOf(terminal, picture);
        each(picture, problem);
    }
}

}  // namespace dialclock::testing
