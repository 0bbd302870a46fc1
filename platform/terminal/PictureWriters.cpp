/*
 * Picks how the screen reaches the terminal, kitty images, sixel or block cells, and hands out the
 * writer for that choice. The choice depends only on size and capabilities, while the writers
 * persist across mode changes, so the old one can still clear away its own output.
 */
#include "platform/terminal/PictureWriters.h"

#include <algorithm>
#include <optional>

#include "screen/Screen.h"

namespace dialclock {

PictureChoice choosePicture(const TerminalSize& size, const TerminalCapabilities& capabilities)
{
    const int sixelWidth = capabilities.sixelMaxWidth, sixelHeight = capabilities.sixelMaxHeight;
    const bool sixelLimited = sixelWidth > 0 && sixelHeight > 0;
    // 0 has two meanings here: no limit known, or a limit below the screen's size. With a
    // 640-pixel-wide screen, a limit of 600 gives 600 / 640 = 0, which pixelLayout would take as
    // unlimited, hence the sixelScale < 1 test below.
    const int sixelScale = sixelLimited ? std::min(sixelWidth / Screen::width, sixelHeight / Screen::height) : 0;
    std::optional<PixelLayout> pixels = pixelLayout(size);
    if (!pixels) pixels = reducedPixelLayout(size);
    std::optional<PixelLayout> sixelPixels = sixelLimited && sixelScale < 1 ? std::nullopt : pixelLayout(size, sixelScale);
    if (!sixelPixels) sixelPixels = sixelLimited ? reducedPixelLayout(size, sixelWidth, sixelHeight) : reducedPixelLayout(size);
    if (capabilities.kittyGraphics && pixels) return {PictureMode::kitty, *pixels};
    if (capabilities.sixel && sixelPixels) return {PictureMode::sixel, *sixelPixels};
    return {};
}

PictureWriters::PictureWriters(const TerminalEnvironment& environment, const TerminalCharacterSet& characterSet,
                               const TerminalCapabilities& capabilities)
    : capabilities_(capabilities), kittyEdits_(kittyImages_), kittyPatches_(kittyImages_, capabilities), sixel_(capabilities),
      cells_(environment, characterSet, capabilities)
{
}

PictureWriter& PictureWriters::writerFor(PictureMode mode)
{
    switch (mode) {
    case PictureMode::kitty:
        // Asked at each call, since capabilities_ is a reference whose answers may change.
        if (capabilities_.editsKittyFrames()) return kittyEdits_;
        return kittyPatches_;
    case PictureMode::sixel: return sixel_;
    case PictureMode::cells:
    case PictureMode::none: break;
    }
    return cells_;
}

void PictureWriters::clearAwayOtherThan(PictureMode mode, std::string& out)
{
    for (const ModeWriter& each : all())
        if (each.mode != mode) each.writer->clearAway(out);
}

void PictureWriters::forget()
{
    for (const ModeWriter& each : all()) each.writer->forget();
}

}  // namespace dialclock
