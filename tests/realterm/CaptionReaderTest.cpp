// The caption reader that the real-terminal tests use, on pictures made here: the clock's screen
// drawn by the program, reduced by the program's own ReducedPicture (the reader reduces its glyphs
// by a rule of its own, so the two are checked against each other) and laid on a black shot.

#include <gtest/gtest.h>

#include "CaptionReader.h"
#include "platform/terminal/IndexImage.h"
#include "platform/terminal/ReducedPicture.h"
#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "text/DrawText.h"
#include "text/FontImage.h"

namespace dialclock::testing {
namespace {

// The dial with both captions; between them they hold every digit.
Screen clockScreen(const std::string& time, const std::string& date)
{
    Screen screen;
    fillBox(screen, 0, 0, Screen::width - 1, Screen::height - 1, Blue);
    drawCircle(screen, {320, 240}, 200, Yellow);
    drawText(screen, time, projectFont(), Yellow, Blue, timeCaptionCells.pixelRow, timeCaptionCells.column);
    drawText(screen, date, projectFont(), LightCyan, Blue, dateCaptionCells.pixelRow, dateCaptionCells.column);
    return screen;
}

constexpr int margin = 9;  // black round the picture, so finding it is part of the test

Screenshot shotOf(const IndexImage& picture)
{
    Screenshot shot;
    shot.width = picture.width + 2 * margin;
    shot.height = picture.height + 2 * margin;
    shot.rgb.assign(static_cast<std::size_t>(shot.width) * shot.height * 3, 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb colour = palette[picture.at(x, y)];
            std::uint8_t* rgb = &shot.rgb[(static_cast<std::size_t>(y + margin) * shot.width + x + margin) * 3];
            rgb[0] = colour.red, rgb[1] = colour.green, rgb[2] = colour.blue;
        }
    return shot;
}

Screenshot reducedShot(const Screen& screen, int width)
{
    ReducedPicture reduced(width, width * Screen::height / Screen::width);
    reduced.rebuild(screen);
    return shotOf(reduced.image());
}

Screenshot enlargedShot(const Screen& screen, int scale)
{
    IndexImage picture{Screen::width * scale, Screen::height * scale, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(screen.pixel(x / scale, y / scale));
    return shotOf(picture);
}

struct Reads {
    CaptionRead time, date;
};

Reads readBoth(const Screenshot& shot)
{
    const auto picture = findShownPicture(shot);
    if (!picture) return {};
    return {readCaption(shot, *picture, projectFont(), timeCaptionCells),
            readCaption(shot, *picture, projectFont(), dateCaptionCells)};
}

TEST(CaptionReader, FindsThePictureAtEverySize)
{
    const Screen screen = clockScreen("08:27:43", "16.05.2019");
    for (const int width : {640, 504, 397, 101}) {
        const auto picture = findShownPicture(reducedShot(screen, width));
        ASSERT_TRUE(picture) << width;
        EXPECT_EQ(picture->left, margin);
        EXPECT_EQ(picture->top, margin);
        EXPECT_EQ(picture->width, width);
        EXPECT_EQ(picture->height, width * 3 / 4);
    }
    // A row of text on the same blue just below the picture, narrower than it, as foot shows the
    // banner under a reduced picture: not part of the picture.
    Screenshot withTextBelow = reducedShot(screen, 504);
    for (int y = margin + 378; y < margin + 378 + 8; ++y)
        for (int x = margin + 20; x < margin + 480; ++x) {
            std::uint8_t* rgb = &withTextBelow.rgb[(static_cast<std::size_t>(y) * withTextBelow.width + x) * 3];
            rgb[0] = palette[Blue].red, rgb[1] = palette[Blue].green, rgb[2] = palette[Blue].blue;
        }
    const auto above = findShownPicture(withTextBelow);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->height, 378);
    const auto doubled = findShownPicture(enlargedShot(screen, 2));
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->width, 1280);
    EXPECT_FALSE(findShownPicture(Screenshot{4, 4, std::vector<std::uint8_t>(48, 0)}));
}

// Two pairs of captions that between them put every digit in every place a digit can stand.
struct Captions {
    std::string time, date;
};
const Captions captionPairs[] = {{"08:27:43", "16.05.2019"}, {"19:56:30", "27.12.2084"}};

TEST(CaptionReader, ReadsBothCaptionsClearlyAsTheyAreAndEnlarged)
{
    for (const Captions& captions : captionPairs) {
        const Screen screen = clockScreen(captions.time, captions.date);
        for (const Screenshot& shot : {reducedShot(screen, 640), enlargedShot(screen, 2)}) {
            const Reads reads = readBoth(shot);
            EXPECT_EQ(reads.time.text, captions.time);
            EXPECT_EQ(reads.date.text, captions.date);
            EXPECT_TRUE(reads.time.clear()) << reads.time.describe();
            EXPECT_TRUE(reads.date.clear()) << reads.date.describe();
        }
    }
}

// Reduced, the glyphs thicken and '0' and '8' or ':' and '.' can come within a pixel of each
// other: a read may then be unclear, but at no width is it clear and wrong.
TEST(CaptionReader, AtNoReducedWidthIsAReadClearAndWrong)
{
    for (const Captions& captions : captionPairs) {
        const Screen screen = clockScreen(captions.time, captions.date);
        for (int width = Screen::width - 1; width >= 64; width -= 7) {
            const Reads reads = readBoth(reducedShot(screen, width));
            for (const auto& [read, expected] : {std::pair{&reads.time, &captions.time}, std::pair{&reads.date, &captions.date}}) {
                ASSERT_EQ(read->characters.size(), expected->size());
                for (std::size_t k = 0; k < expected->size(); ++k)
                    EXPECT_FALSE(read->characters[k].clear() && read->characters[k].best != (*expected)[k])
                        << "width " << width << ", cell " << k << ": " << read->describe();
            }
        }
    }
}

// A hand across a caption: the cells it crosses may read unclear, but none reads as another digit
// with a clear margin.
TEST(CaptionReader, AHandAcrossACaptionIsNotReadAsAnotherDigit)
{
    Screen screen = clockScreen("08:27:43", "16.05.2019");
    drawLine(screen, {320, 240}, {333, 53}, Yellow);    // a long hand near twelve, over "27"
    drawLine(screen, {320, 240}, {507, 233}, LightRed);  // the second hand near three, over the date
    for (const int width : {640, 504, 397}) {
        const Reads reads = readBoth(reducedShot(screen, width));
        for (const CaptionRead* read : {&reads.time, &reads.date})
            for (std::size_t k = 0; k < read->characters.size(); ++k) {
                const CharacterRead& character = read->characters[k];
                const char drawn = (read == &reads.time ? "08:27:43" : "16.05.2019")[k];
                EXPECT_FALSE(character.best != drawn && character.clear())
                    << "width " << width << ", cell " << k << ": " << read->describe();
            }
    }
}

}  // namespace
}  // namespace dialclock::testing
