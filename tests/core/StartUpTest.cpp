/*
 * Checks the screen that start-up leaves behind, the font it loads and the errors that stop it,
 * all on an in-memory platform. startUp presents a blue screen, reads the font file, and presents
 * again once the dial and the banner are drawn. The number of presents thus tells how far it came:
 * two after a full start, one when the font file is refused. Errors arrive as FatalError
 * exceptions carrying a message.
 */
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "clock/StartUp.h"
#include "platform/FatalError.h"
#include "screen/Primitives.h"
#include "platform/memory/MemoryPlatform.h"

namespace dialclock {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels pixelsOf(const Screen& screen, ColourIndex colour, int rows = Screen::height)
{
    Pixels found;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < Screen::width; ++x)
            if (screen.pixel(x, y) == colour) found.insert({x, y});
    return found;
}

// What the dial should set: the circle's pixels and 3 x 3 squares at every fifth dot.
Pixels squareAround(int x, int y)
{
    Pixels square;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) square.insert({x + dx, y + dy});
    return square;
}

class StartUpTest : public ::testing::Test {
protected:
    MemoryPlatform fake;
};

TEST_F(StartUpTest, LeavesEveryPixelBlueButTheDialAndTheBanner)
{
    startUp(fake.state);
    const Screen& screen = *fake.screen;
    for (int y = 0; y < 464; ++y)
        for (int x = 0; x < Screen::width; ++x) {
            const ColourIndex colour = screen.pixel(x, y);
            const int squared = (x - 320) * (x - 320) + (y - 240) * (y - 240);
            // The marks are centred about 190 from the middle of the dial and the circle lies at
            // 200; the limits 185 and 202 hold both, with room for rounding and for the 3 x 3
            // squares.
            if (colour == Yellow) ASSERT_TRUE(squared > 185 * 185 && squared < 202 * 202) << x << "," << y;
            else ASSERT_EQ(colour, Blue) << x << "," << y;
        }
    for (int y = 464; y < 480; ++y)
        for (int x = 0; x < Screen::width; ++x) {
            const ColourIndex colour = screen.pixel(x, y);
            ASSERT_TRUE(colour == LightCyan || colour == Blue) << x << "," << y;
        }
    EXPECT_GT(pixelsOf(screen, LightCyan).size(), 1000u) << "the banner is drawn with the real font";
    EXPECT_EQ(fake.display.presents, 2) << "after the blue fill and at the end";
    EXPECT_TRUE(fake.console.output.empty());
}

TEST_F(StartUpTest, DialDotsAndSquaresSitWhereTheyShould)
{
    auto screen = std::make_unique<Screen>();
    drawDial(*screen, makeDialGeometry());
    auto circleOnly = std::make_unique<Screen>();
    drawCircle(*circleOnly, {320, 240}, 200, Yellow);
    // Taking away a circle drawn alone leaves the marks. They reach out to about 192 and the
    // circle comes in to about 199, so no mark is lost with it.
    Pixels marks = pixelsOf(*screen, Yellow);
    for (const auto& pixel : pixelsOf(*circleOnly, Yellow)) marks.erase(pixel);
    // Of 60 dots 12 are widened to squares: 48 + 12 * 9 = 156.
    EXPECT_EQ(marks.size(), 156u) << "48 single dots and 12 squares of 9";

    const std::vector<std::pair<int, int>> squareCentres = {{320, 50},  {415, 75},  {485, 145}, {510, 240}, {485, 335}, {415, 405},
                                                            {320, 430}, {225, 405}, {155, 335}, {130, 240}, {155, 145}, {225, 75}};
    for (const auto& [x, y] : squareCentres)
        for (const auto& pixel : squareAround(x, y)) EXPECT_TRUE(marks.count(pixel)) << "square at " << x << "," << y;
    // One dot every 6 degrees on a radius of 190: the first after twelve o'clock is at 320 + 190 *
    // sin 6 = 339.9 and 240 - 190 * cos 6 = 51.0, so (340, 51).
    const std::vector<std::pair<int, int>> dots = {{340, 51}, {510, 240}, {509, 260}, {300, 429}, {131, 220}, {243, 66}};
    for (const auto& dot : dots) EXPECT_TRUE(marks.count(dot)) << "dot at " << dot.first << "," << dot.second;
}

TEST_F(StartUpTest, FontCases)
{
    struct Case {
        std::size_t fileSize;
        std::size_t imageSize;
    };
    // Empty, short, exact and long files: up to 4096 bytes the image is as long as the file, and a
    // longer file is cut there. Each case gets a new platform, so no font is carried over.
    for (const Case c : {Case{0, 0}, Case{100, 100}, Case{4096, 4096}, Case{5000, 4096}}) {
        MemoryPlatform platform;
        platform.fontFile.content.assign(c.fileSize, 0x3C);
        startUp(platform.state);
        EXPECT_EQ(platform.state.font.bytes().size(), c.imageSize) << c.fileSize;
        EXPECT_EQ(platform.fontFile.requestedName, "kamenic.fon");
        EXPECT_EQ(platform.fontFile.requestedBytes, 4096u);
        EXPECT_TRUE(platform.console.output.empty()) << "a short or long font is no error";
    }
}

TEST_F(StartUpTest, RefusedFontFileAndMissingDisplayAreFatal)
{
    const std::vector<std::pair<FontFileRefusal, std::string>> refusals = {
        {FontFileRefusal::permissionDenied, "Permission denied"},
        {FontFileRefusal::accessError, "Path/File access error"},
        {FontFileRefusal::pathNotFound, "Path not found"}};
    for (const auto& [refusal, message] : refusals) {
        MemoryPlatform platform;
        platform.fontFile.refusal = refusal;
        try {
            startUp(platform.state);
            // Reached when startUp returns normally, so a missing error fails the test.
            ADD_FAILURE() << "no error for " << message;
        } catch (const FatalError& error) {
            EXPECT_EQ(error.message, message);
        }
        EXPECT_EQ(platform.display.presents, 1) << "the error shows over the blue screen";
    }
    MemoryPlatform platform;
    platform.display.canShowGraphics = false;
    try {
        startUp(platform.state);
        ADD_FAILURE() << "no error without graphics";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.message, "Illegal function call");
    }
}

TEST(Banner, IsEightyBytesWithLettersFromTheUpperHalf)
{
    // 80 characters of 8 pixels fill the 640 columns of the screen.
    EXPECT_EQ(bannerText.size(), 80u);
    int upper = 0;
    // Plain char may be signed; without the cast, bytes from 0x80 up would then be negative and
    // not be counted.
    for (const char byte : bannerText) upper += static_cast<unsigned char>(byte) >= 0x80;
    EXPECT_GT(upper, 5);
}

}  // namespace
}  // namespace dialclock
