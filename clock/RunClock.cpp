#include "clock/RunClock.h"

#include <cmath>
#include <string>

#include "clock/Captions.h"
#include "clock/HandEnd.h"
#include "text/DrawText.h"

namespace dialclock {

namespace {

constexpr int timeCaptionColumn = 36;  // centres the eight cells on the dial centre

struct CaptionPlace {
    int pixelRow;
    int column;
};

// Evaluated wide and rounded to the nearest integer: 0.4f is a little more than 0.4, so
// truncation would put the time caption one row too high.
int roundedPosition(double value) { return static_cast<int>(std::lround(static_cast<float>(value))); }

CaptionPlace timeCaptionPlace(const DialGeometry& dial)
{
    return {roundedPosition(dial.centreY - double{0.4f} * dial.dialRadius), timeCaptionColumn};
}

CaptionPlace dateCaptionPlace(const DialGeometry& dial)
{
    return {roundedPosition(dial.centreY + -8.0), roundedPosition((double{0.4f} * dial.dialRadius + dial.centreX) / 8.0)};
}

// The date caption's cells before the hour mark at three o'clock, whose square reaches one pixel
// left of the circle of marks: a year of many digits must not write over the dial.
std::size_t dateCaptionRoom(const DialGeometry& dial, const CaptionPlace& date)
{
    constexpr int markHalfWidth = 1;
    const int markLeft = roundedPosition(dial.centreX + double{dial.markRadius}) - markHalfWidth;
    return static_cast<std::size_t>((markLeft - date.column * 8) / 8);
}

void drawHand(ClockState& clock, float angle, float length, ColourIndex colour)
{
    const DialGeometry& dial = clock.dial;
    drawLine(clock.screen, {dial.centreX, dial.centreY}, handEnd(angle, length, dial), colour);
}

// The hand drawn again where it already stood, drawn whole, when the screen was last presented:
// only the pixels this pass changed can have lost its colour (the second hand's erasing and the
// captions cross it), so only those need looking at.
void drawHandAgain(ClockState& clock, float angle, float length, ColourIndex colour, bool stoodThere)
{
    if (!stoodThere) return drawHand(clock, angle, length, colour);
    const DialGeometry& dial = clock.dial;
    redrawLine(clock.screen, {dial.centreX, dial.centreY}, handEnd(angle, length, dial), colour);
}

// One turn after another, each reading the clock and polling the keyboard, until the second
// differs from the one last drawn or a key comes. Between turns the platform idles until the
// rounded second can change.
ClockReading waitForNewSecondOrKey(ClockState& clock, std::string& keyText)
{
    for (;;) {
        const LocalTime now = clock.platform.timeSource.now();
        const ClockReading reading = readClock(now);
        keyText = clock.platform.keyboard.pollKey();
        if (reading.seconds != clock.hands.previousSecond || !keyText.empty()) return reading;
        clock.platform.display.idle(timeUntilRoundedSecondChanges(now));
    }
}

}  // namespace

std::chrono::nanoseconds timeUntilRoundedSecondChanges(const LocalTime& time)
{
    using std::chrono::milliseconds;
    const std::chrono::nanoseconds intoSecond{time.nanosecond};
    const std::chrono::nanoseconds change = intoSecond < milliseconds(500) ? milliseconds(500) : milliseconds(1500);
    return change - intoSecond;
}

void drawRedrawPass(ClockState& clock, const ClockReading& reading)
{
    HandMemory& hands = clock.hands;
    const DialGeometry& dial = clock.dial;
    TimeSource& timeSource = clock.platform.timeSource;

    const bool minuteStays = hands.minuteAndHourDrawn && hands.previousMinuteAngle == reading.minuteAngle;
    const bool hourStays = hands.minuteAndHourDrawn && hands.previousHourAngle == reading.hourAngle;
    drawHand(clock, hands.previousSecondAngle, dial.longHandLength, Blue);
    if (hands.previousMinuteAngle != reading.minuteAngle) drawHand(clock, hands.previousMinuteAngle, dial.longHandLength, Blue);
    if (hands.previousHourAngle != reading.hourAngle) drawHand(clock, hands.previousHourAngle, dial.shortHandLength, Blue);

    const CaptionPlace time = timeCaptionPlace(dial);
    drawText(clock.screen, readTimeText(timeSource.now()), clock.font, Yellow, Blue, time.pixelRow, time.column);
    const CaptionPlace date = dateCaptionPlace(dial);
    const std::string dateCaption =
        fitDateCaption(formatDateCaption(timeSource.now()), dateCaptionRoom(dial, date), clock.dateCaptionCells);
    drawText(clock.screen, dateCaption, clock.font, LightCyan, Blue, date.pixelRow, date.column);

    drawHandAgain(clock, reading.minuteAngle, dial.longHandLength, Yellow, minuteStays);
    hands.previousMinuteAngle = reading.minuteAngle;
    drawHandAgain(clock, reading.hourAngle, dial.shortHandLength, Yellow, hourStays);
    hands.previousHourAngle = reading.hourAngle;
    hands.minuteAndHourDrawn = true;
    drawHand(clock, reading.secondAngle, dial.longHandLength, LightRed);
    hands.previousSecond = reading.seconds;
    hands.previousSecondAngle = reading.secondAngle;
}

void runClock(ClockState& clock)
{
    clock.hands.previousSecond = -1;
    clock.hands.minuteAndHourDrawn = false;
    std::string keyText;
    while (keyText.empty()) {
        const ClockReading reading = waitForNewSecondOrKey(clock, keyText);
        if (!keyText.empty()) break;
        drawRedrawPass(clock, reading);
        presentScreen(clock);
    }
}

}  // namespace dialclock
