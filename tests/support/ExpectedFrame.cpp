/*
 * Builds whole pictures for frames to be compared with. startUp runs once on a memory platform,
 * and expectedFrame draws the captions and then the hands on a copy of that screen.
 */
#include "support/ExpectedFrame.h"

#include "clock/Captions.h"
#include "clock/ClockReading.h"
#include "clock/HandEnd.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "text/DrawText.h"

namespace dialclock::testing {

const Screen& startUpFrame()
{
    // Made on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const std::unique_ptr<Screen> frame = [] {
        MemoryPlatform fake;
        startUp(fake.state);
        return std::make_unique<Screen>(*fake.screen);
    }();
    return *frame;
}

std::unique_ptr<Screen> expectedFrame(const LocalTime& time)
{
    auto screen = std::make_unique<Screen>(startUpFrame());
    const auto font = defaultFontImage();
    const FontImage image(std::vector<std::uint8_t>(font.begin(), font.end()));
    const DialGeometry dial = makeDialGeometry();
    const ClockReading reading = readClock(time);
    drawText(*screen, readTimeText(time), image, Yellow, Blue, 160, 36);
    drawText(*screen, formatDateCaption(time), image, LightCyan, Blue, 232, 50);
    const PointF centre{dial.centreX, dial.centreY};
    // Where hands cross, the later one covers the earlier, so the second hand ends on top.
    drawLine(*screen, centre, handEnd(reading.minuteAngle, dial.longHandLength, dial), Yellow);
    drawLine(*screen, centre, handEnd(reading.hourAngle, dial.shortHandLength, dial), Yellow);
    drawLine(*screen, centre, handEnd(reading.secondAngle, dial.longHandLength, dial), LightRed);
    return screen;
}

}  // namespace dialclock::testing
