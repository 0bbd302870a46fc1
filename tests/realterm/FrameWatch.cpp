/*
 * Compares screenshots of a terminal with computed clock frames until one matches exactly or time
 * runs out. Each round locates the picture and tests it against the seconds in the range, whose
 * frames are built on first use and kept for later rounds.
 */
#include "FrameWatch.h"

#include <chrono>
#include <thread>

#include "support/ExpectedFrame.h"

namespace dialclock::testing {

const Screen& FrameWatch::expected(int second)
{
    auto& frame = frames_[second];
    if (!frame) {
        // For second 15 the total is 2105, which gives minute 35 and second 5, so 12:35:05.
        const int total = 34 * 60 + 50 + second;
        frame = expectedFrame(LocalTime{2024, 1, 9, 12 + total / 3600, total / 60 % 60, total % 60, 0});
    }
    return *frame;
}

Sighting FrameWatch::waitForSecond(int first, int last, double seconds)
{
    Sighting sighting;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto shot = terminal_.desktop().screenshot();
        ++sighting.shots;
        const auto place = shot ? findPicture(*shot, kind_.scale, kind_.colours) : std::nullopt;
        // A failed screenshot counts in shots but not in shotsWithPicture, just like one without a
        // picture.
        if (!place) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        ++sighting.shotsWithPicture;
        for (int second = first; second <= last; ++second) {
            const int differing = differingPixels(*shot, *place, expected(second), kind_.colours, sighting.fewestDiffering);
            sighting.fewestDiffering = std::min(sighting.fewestDiffering, differing);
            if (differing == 0) {
                sighting.second = second;
                return sighting;
            }
        }
    }
    // On a timeout second stays empty, and the counts show how close the screenshots came.
    return sighting;
}

std::string FrameWatch::describe(const Sighting& sighting) const
{
    return kind_.name + ": " + std::to_string(sighting.shots) + " screenshots, " +
           std::to_string(sighting.shotsWithPicture) + " with a picture, the closest " +
           (sighting.shotsWithPicture ? std::to_string(sighting.fewestDiffering) : std::string("-")) +
           " pixels off";
}

}  // namespace dialclock::testing
