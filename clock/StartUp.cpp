/*
 * Builds the first picture in the in-memory screen and hands it to the display in two presents,
 * one for the bare background and one for the finished face. The font and the dial geometry are
 * stored in the ClockState before the drawing calls that read them. A refused font file leaves
 * startUp() as a thrown FatalError, with neither dial nor banner drawn.
 */
#include "clock/StartUp.h"

#include <cmath>
#include <utility>
#include <variant>

#include "platform/FatalError.h"
#include "screen/GraphicsMode.h"
#include "screen/Primitives.h"
#include "text/DrawText.h"

namespace dialclock {

namespace {

// accessError leaves the switch for the last return, which also covers a value outside the enum.
FatalError fontFileError(FontFileRefusal refusal)
{
    switch (refusal) {
    case FontFileRefusal::permissionDenied: return {"Permission denied", fontFileAddress};
    case FontFileRefusal::pathNotFound: return {"Path not found", fontFileAddress};
    case FontFileRefusal::accessError: break;
    }
    return {"Path/File access error", fontFileAddress};
}

// A point markRadius from the centre in the direction `angle`, kept in single precision.
PointF markPosition(float angle, const DialGeometry& dial)
{
    // Screen y grows downwards, so -90 degrees is twelve o'clock (sine -1, markRadius above the
    // centre), 0 is three o'clock, and growing angles run clockwise.
    const double radians = double{angle} * double{degreesToRadians};
    return {static_cast<float>(dial.centreX + double{dial.markRadius} * std::cos(radians)),
            static_cast<float>(dial.centreY + double{dial.markRadius} * std::sin(radians))};
}

PointF offset(PointF point, double dx, double dy)
{
    return {static_cast<float>(point.x + dx), static_cast<float>(point.y + dy)};
}

void drawHourMark(Screen& screen, PointF centre)
{
    const PointF topLeft = offset(centre, -1, -1);
    const PointF topRight = offset(centre, 1, -1);
    const PointF bottomRight = offset(centre, 1, 1);
    const PointF bottomLeft = offset(centre, -1, 1);
    drawLine(screen, topLeft, topRight, Yellow);
    drawLine(screen, topRight, bottomRight, Yellow);
    drawLine(screen, bottomRight, bottomLeft, Yellow);
    drawLine(screen, bottomLeft, topLeft, Yellow);
}

}  // namespace

void presentScreen(ClockState& clock)
{
    // The display shows what the damage marks, so clearing it first would leave present() nothing
    // to show.
    clock.platform.display.present();
    clock.screen.clearDamage();
}

FontImage loadFont(FontFile& fontFile)
{
    auto result = fontFile.read(fontFileName, FontImage::fullSize);
    if (auto* refusal = std::get_if<FontFileRefusal>(&result)) throw fontFileError(*refusal);
    return FontImage(std::get<std::vector<std::uint8_t>>(std::move(result)));
}

void drawDial(Screen& screen, const DialGeometry& dial)
{
    drawCircle(screen, {dial.centreX, dial.centreY}, dial.dialRadius, Yellow);
    // Both loops include 270, which lands on -90 again: 61 and 13 passes for 60 dots and 12 squares.
    for (float angle = -90; angle <= 270; angle = angle + 6) plotPoint(screen, markPosition(angle, dial), Yellow);
    // Steps of whole degrees are exact in float, so the last angle is exactly 270 and passes the
    // test.
    for (float angle = -90; angle <= 270; angle = angle + 30) drawHourMark(screen, markPosition(angle, dial));
}

void startUp(ClockState& clock)
{
    setGraphicsMode(clock.screen, clock.platform.display);
    fillBox(clock.screen, 0, 0, Screen::width - 1, Screen::height - 1, Blue);
    presentScreen(clock);  // a font error is then reported over the blue screen
    clock.font = loadFont(clock.platform.fontFile);
    clock.dial = makeDialGeometry();
    drawDial(clock.screen, clock.dial);
    // Starting at pixel row 464 leaves the bottom 16 of the 480 rows for the banner.
    drawText(clock.screen, bannerText, clock.font, LightCyan, Blue, 464, 0);
    presentScreen(clock);
}

}  // namespace dialclock
