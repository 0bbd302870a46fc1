// The clock on a pseudo-terminal, in-process: the display's output is decoded the way each kind of
// terminal would show it and compared with the screen, pixel by pixel or half-cell by half-cell.
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <tuple>

#include <gtest/gtest.h>

#include "BlockGlyphs.h"
#include "ShowsScreen.h"
#include "TerminalPicture.h"
#include "TerminalPlayer.h"
#include "clock/Captions.h"
#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryDisplay.h"
#include "platform/terminal/ReducedPicture.h"
#include "platform/terminal/TerminalDisplay.h"
#include "platform/terminal/TerminalState.h"
#include "platform/terminal/TextPlacement.h"
#include "text/DefaultFont.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;
using Mode = TerminalDisplay::Mode;

struct FrameCase {
    const char* name;
    TerminalKind kind;
    std::string colorTerm;
    Mode mode;
    bool insideTmux = false;
    CellSymbols symbols = CellSymbols::quadrants;  // of cells
    int wholePictureEvery = 60;
    std::chrono::milliseconds lastFrameWait{500};
};

void PrintTo(const FrameCase& frameCase, std::ostream* out) { *out << frameCase.name; }

// The clock's whole program on a terminal display, driven by a scripted clock.
struct ClockOnTerminal {
    explicit ClockOnTerminal(const FrameCase& frameCase, PlayedSize size = {})
        : kind(frameCase.kind), player(frameCase.kind, size),
          display(player.slave(), environment(frameCase), options(frameCase))
    {
        const auto font = defaultFontImage();
        fontFile.content.assign(font.begin(), font.end());
    }

    static TerminalEnvironment environment(const FrameCase& frameCase)
    {
        if (frameCase.insideTmux) return {"tmux-256color", frameCase.colorTerm, true};
        return {"xterm-256color", frameCase.colorTerm, false};
    }

    static TerminalDisplay::Options options(const FrameCase& frameCase)
    {
        TerminalDisplay::Options options;
        if (frameCase.kind == TerminalKind::silent) options.replyWait = 200ms;
        options.wholePictureEvery = frameCase.wholePictureEvery;
        options.lastFrameWait = frameCase.lastFrameWait;
        return options;
    }

    void nextSecond()
    {
        clock.advance(1s);
        drawRedrawPass(state, readClock(clock.now()));
        presentScreen(state);
    }

    // What the terminal shows once the display has sent everything, as the clock's wait lets it.
    TerminalPicture decoded()
    {
        for (int turn = 0; turn < 10; ++turn) display.idle(10ms);
        player.waitQuiet(100ms);
        const PlayedSize size = player.size();
        TerminalPicture picture(size.columns, size.rows, size.cellWidth, size.cellHeight);
        if (kind == TerminalKind::konsole) picture.playKonsole();
        if (kind == TerminalKind::sixel) picture.playXterm();
        picture.feed(player.output());
        return picture;
    }

    // The first pass drawn whole, as at start-up, and presented.
    void presentFirstPass()
    {
        state.hands.previousSecond = -1;
        drawRedrawPass(state, readClock(clock.now()));
        presentScreen(state);
    }

    // Idles until the terminal has taken every frame and a repaint waiting for it; false when that
    // did not come within a generous bound.
    bool allSent()
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (std::size_t before = 0; std::chrono::steady_clock::now() < deadline;) {
            for (int turn = 0; turn < 3; ++turn) display.idle(20ms);
            const std::size_t now = player.bytesWritten();
            // A busy machine can hold both sides still for a while in the middle of a frame.
            const bool frameEnded = player.outputEndsWith("\x1b[H") || player.outputEndsWith("\x1b[H\x1b[?2026l");
            if (now == before && frameEnded && !display.outputPending()) return true;
            before = now;
        }
        return false;
    }

    TerminalKind kind;
    TerminalPlayer player;
    TerminalDisplay display;
    ScriptedTimeSource clock{2024, 1, 9, clockTime(12, 34, 56, 70)};
    MemoryConsole console;
    MemoryFontFile fontFile;
    Platform platform{display, display, clock, console, fontFile};
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    ClockState state{platform, *screen, {}, makeDialGeometry(), {}};
};

// Start-up, the first pass and seven more seconds; returns how much the first frame took of
// the output.
std::size_t runEightPasses(ClockOnTerminal& run)
{
    startUp(run.state);
    run.presentFirstPass();
    run.decoded();
    const std::size_t firstFrame = run.player.output().size();
    for (int second = 0; second < 7; ++second) run.nextSecond();
    return firstFrame;
}

// The characters on `row` from `column` on, `length` of them, and whether each has `foreground`
// on blue.
std::string textAt(const TerminalPicture& picture, int column, int row, int length, int foreground)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        const TerminalPicture::Cell& cell = picture.cell(column + i, row);
        text += cell.foreground == foreground && picture.shownBackground(column + i, row) == Blue ? cell.glyph : "?";
    }
    return text;
}

TerminalSize playedSize() { return {TerminalPlayer::columns, TerminalPlayer::rows, TerminalPlayer::cellWidth, TerminalPlayer::cellHeight}; }

class TerminalFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TerminalFrameTest, FirstFrameAndPartialUpdatesShowTheScreen)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    if (GetParam().mode == Mode::sixel) GTEST_SKIP() << "libsixel is needed to decode sixel";
#endif
    ClockOnTerminal run(GetParam());
    termios before{};
    ASSERT_EQ(tcgetattr(run.player.master(), &before), 0);

    startUp(run.state);
    ASSERT_EQ(run.display.mode(), GetParam().mode);
    if (GetParam().mode == Mode::cells) {
        EXPECT_EQ(run.display.cellSymbols(), GetParam().symbols);
    }
    run.presentFirstPass();
    EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, GetParam().mode, playedSize())) << "first frame";

    for (int second = 0; second < 7; ++second) run.nextSecond();
    EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, GetParam().mode, playedSize())) << "after seven partial updates";

    run.display.restoreStartMode();
    run.player.waitQuiet(50ms);
    termios after{};
    ASSERT_EQ(tcgetattr(run.player.master(), &after), 0);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_TRUE(run.player.output().ends_with("\x1b[?25h\x1b[?1049l"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalFrameTest,
                         ::testing::Values(FrameCase{"kitty", TerminalKind::kitty, "", Mode::kitty},
                                           FrameCase{"konsole", TerminalKind::konsole, "", Mode::kitty},
                                           FrameCase{"sixel", TerminalKind::sixel, "", Mode::sixel},
                                           FrameCase{"plain16", TerminalKind::plain, "", Mode::cells},
                                           FrameCase{"plainTrueColour", TerminalKind::plain, "truecolor", Mode::cells},
                                           FrameCase{"vte", TerminalKind::vte, "truecolor", Mode::cells, false, CellSymbols::sextants},
                                           FrameCase{"tmux", TerminalKind::vte, "truecolor", Mode::cells, true},
                                           FrameCase{"silent", TerminalKind::silent, "", Mode::cells}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    TerminalKind kind;
    PlayedSize size;
    int timeColumn, timeRow, dateColumn, dateRow, bannerColumn, bannerLength;
};

void PrintTo(const TextCase& textCase, std::ostream* out) { *out << textCase.name; }

class TextAsCharactersTest : public ::testing::TestWithParam<TextCase> {};

// Where the glyphs would be too small to read, the captions and the banner are characters in
// their colours: the captions on the cells nearest their middles, the banner on the bottom row.
// The places are worked out by hand from the picture's layout on each terminal.
TEST_P(TextAsCharactersTest, CaptionsAndBannerAreWrittenAsTextWithNoBlockOverThem)
{
    const TextCase& c = GetParam();
    ClockOnTerminal run(FrameCase{c.name, c.kind, "", Mode::cells}, c.size);
    const std::size_t firstFrame = runEightPasses(run);  // the second hand crosses the time caption
    const TerminalPicture picture = run.decoded();
    ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
    // What the updates alone wrote on the caption's cells: characters, never a block between.
    TerminalPicture updates(c.size.columns, c.size.rows, c.size.cellWidth, c.size.cellHeight);
    updates.feed(run.player.output().substr(firstFrame));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(updates.cell(c.timeColumn + i, c.timeRow).blocksWritten, 0) << "a block on the time caption, cell " << i;
    // Over a picture of pixels, what no image covered and did not change is not written again:
    // the banner's row below the picture.
    if (run.display.mode() != Mode::cells) {
        for (int i = 0; i < c.bannerLength; ++i)
            EXPECT_EQ(updates.cell(c.bannerColumn + i, c.size.rows - 1).glyph, " ") << "the banner written again, cell " << i;
    }
    // kitty's edits and Konsole's patches lie under the text, which stays shown over them: the
    // time's "12:3", which the second hand crossed, is not written again. Sixel images cover it.
    if (c.kind == TerminalKind::kitty || c.kind == TerminalKind::konsole) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(updates.cell(c.timeColumn + i, c.timeRow).glyph, " ") << "the time written again, cell " << i;
    }
    const std::string time = readTimeText(run.clock.now());
    EXPECT_EQ(time, "12:35:04");
    EXPECT_EQ(textAt(picture, c.timeColumn, c.timeRow, 8, Yellow), time);
    EXPECT_EQ(textAt(picture, c.dateColumn, c.dateRow, 10, LightCyan), "09.01.2024");
    std::string banner;
    for (const char byte : std::string(bannerText).substr(0, static_cast<std::size_t>(c.bannerLength)))
        appendCharacterOf(banner, static_cast<std::uint8_t>(byte));
    EXPECT_EQ(textAt(picture, c.bannerColumn, c.size.rows - 1, c.bannerLength, LightCyan), banner);
    run.display.restoreStartMode();
}

// Cells: 80 x 24 is a picture of 61 x 23 cells from column 9; 100 x 30 one of 77 x 29 from
// column 11; 60 x 20, a terminal that names itself not, one of quadrants 50.5 x 19 cells from
// column 4, where the time's middle falls at column 4 + 25.25. kitty 36 x 16 holds the screen reduced to
// 288 x 216 pixels, 36 x 13.5 cells; kitty 80 x 24 one of 490 x 368, 61.25 x 23 cells from
// column 9, where the time's middle, screen x 320, falls at column 9 + 30.625 and its row at
// 168 / 480 of 23 rows, the date's middle (440, 240) at column 9 + 42.1, row 11.5.
INSTANTIATE_TEST_SUITE_P(Terminals, TextAsCharactersTest,
                         ::testing::Values(TextCase{"cells80x24", TerminalKind::plain, {80, 24, 8, 16}, 36, 8, 46, 11, 0, 80},
                                           TextCase{"cells100x30", TerminalKind::plain, {100, 30, 8, 16}, 46, 10, 59, 14, 10, 80},
                                           TextCase{"cells60x20", TerminalKind::silent, {60, 20, 8, 16}, 25, 6, 34, 9, 0, 60},
                                           TextCase{"kitty36x16", TerminalKind::kitty, {36, 16, 8, 16}, 14, 4, 20, 6, 0, 36},
                                           TextCase{"kitty80x24", TerminalKind::kitty, {80, 24, 8, 16}, 36, 8, 46, 11, 0, 80},
                                           TextCase{"konsole80x24", TerminalKind::konsole, {80, 24, 8, 16}, 36, 8, 46, 11, 0, 80},
                                           TextCase{"xterm80x24", TerminalKind::sixel, {80, 24, 8, 16}, 36, 8, 46, 11, 0, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReducedCase {
    const char* name;
    TerminalKind kind;
    Mode mode;
};

void PrintTo(const ReducedCase& reducedCase, std::ostream* out) { *out << reducedCase.name; }

class ReducedFrameTest : public ::testing::TestWithParam<ReducedCase> {};

// An 80 x 24 window of 8 x 16 cells holds the screen reduced to 490 x 368 pixels, 62 x 23 cells
// from column 9: partial updates keep the picture what a whole reduction of the screen gives,
// save the texts, which are written as characters: their glyphs' pixels and the cells the
// characters stand on show their background.
TEST_P(ReducedFrameTest, AWindowTooSmallShowsTheScreenReduced)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    if (GetParam().mode == Mode::sixel) GTEST_SKIP() << "libsixel is needed to decode sixel";
#endif
    ClockOnTerminal run(FrameCase{GetParam().name, GetParam().kind, "", GetParam().mode}, {80, 24, 8, 16});
    runEightPasses(run);
    ASSERT_EQ(run.display.mode(), GetParam().mode);
    // A resize that changes nothing: the answers come and go, and the updates carry on from the
    // picture the terminal already has.
    raise(SIGWINCH);
    for (int turn = 0; turn < 40; ++turn) {
        run.display.idle(10ms);
        EXPECT_EQ(run.display.pollKey(), "");
    }
    for (int second = 0; second < 3; ++second) run.nextSecond();
    const TerminalPicture picture = run.decoded();
    ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
    ReducedPicture expected(490, 368);
    expected.rebuild(*run.screen);
    // The texts' cells on the screen (the time, the date, the banner), blue wherever a reduced
    // pixel's block meets them: reduced pixel i stands for screen pixels i * 640 / 490 up to the
    // next one's start.
    const auto meets = [](int index, int first, int end, int shown, int length) {
        const int from = index * length / shown, to = std::max(from + 1, (index + 1) * length / shown);
        return from <= end && to > first;
    };
    const Rect texts[] = {{288, 160, 64, 16}, {400, 232, 80, 16}, {0, 464, 640, 16}};
    for (const Rect& text : texts)
        for (int y = 0; y < 368; ++y)
            for (int x = 0; x < 490; ++x)
                if (meets(x, text.x, text.x + text.width - 1, 490, 640) && meets(y, text.y, text.y + text.height - 1, 368, 480))
                    expected.fill({x, y, 1, 1}, Blue);
    int characters = 0;
    for (int row = 0; row < 23; ++row)
        for (int column = 9; column < 9 + 62; ++column)
            if (picture.cell(column, row).foreground >= 0) {
                EXPECT_EQ(picture.shownBackground(column, row), Blue) << "the character at " << column << ", " << row;
                expected.fill({(column - 9) * 8, row * 16, 8, 16}, Blue);
                ++characters;
            }
    EXPECT_EQ(characters, 8 + 10) << "the two captions as characters over the picture";
    int differing = 0;
    if (GetParam().kind == TerminalKind::konsole) {
        // The picture and patches of whole cells over it, at least one for each change, the
        // picture neither replaced nor resent whole in these eleven seconds. Konsole keeps one
        // image a cell, so a patch can take an older one's place: the newest id tells how many
        // went.
        const auto& images = picture.kittyImages();
        ASSERT_GE(images.size(), 2u);
        EXPECT_GE(images.rbegin()->first, 2 + 8 + 3);
        const auto& base = images.begin()->second;
        EXPECT_EQ(std::make_tuple(base.column, base.row, base.width, base.height), std::make_tuple(9, 0, 490, 368));
        for (auto image = std::next(images.begin()); image != images.end(); ++image) {
            const auto& patch = image->second;
            EXPECT_EQ(std::make_pair(patch.offsetX, patch.offsetY), std::make_pair(0, 0)) << "patch " << image->first;
            EXPECT_TRUE(patch.width % 8 == 0 || (patch.column - 9) * 8 + patch.width == 490) << "patch " << image->first;
            EXPECT_TRUE(patch.height % 16 == 0 || patch.row * 16 + patch.height == 368) << "patch " << image->first;
            EXPECT_GT(patch.z, base.z);
        }
        for (int y = 0; y < 368; ++y)
            for (int x = 0; x < 490; ++x) {
                const std::uint8_t* rgb = picture.kittyPixel(9 * 8 + x, y);
                differing += !rgb || paletteIndexOf(rgb[0], rgb[1], rgb[2]) != expected.image().at(x, y);
            }
    } else if (GetParam().mode == Mode::kitty) {
        // The picture, and below it the banner row's backing: the banner's 80 cells in blue.
        ASSERT_EQ(picture.kittyImages().size(), 2u);
        const auto& image = picture.kittyImages().begin()->second;
        const auto& backing = std::next(picture.kittyImages().begin())->second;
        EXPECT_EQ(std::make_tuple(backing.column, backing.row, backing.width, backing.height), std::make_tuple(0, 23, 80 * 8, 16));
        EXPECT_LT(backing.z, image.z);
        ASSERT_EQ(std::make_pair(image.width, image.height), std::make_pair(490, 368));
        EXPECT_EQ(std::make_pair(image.column, image.row), std::make_pair(9, 0));
        for (int y = 0; y < 368; ++y)
            for (int x = 0; x < 490; ++x) {
                const std::uint8_t* rgb = &image.rgb[(static_cast<std::size_t>(y) * 490 + x) * 3];
                differing += paletteIndexOf(rgb[0], rgb[1], rgb[2]) != expected.image().at(x, y);
            }
    } else {
        for (int y = 0; y < 368; ++y)
            for (int x = 0; x < 490; ++x) differing += picture.sixelPixel(9 * 8 + x, y) != expected.image().at(x, y);
    }
    EXPECT_EQ(differing, 0);
    run.display.restoreStartMode();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReducedFrameTest,
                         ::testing::Values(ReducedCase{"kitty", TerminalKind::kitty, Mode::kitty},
                                           ReducedCase{"konsole", TerminalKind::konsole, Mode::kitty},
                                           ReducedCase{"sixelLimitedToItsWindow", TerminalKind::sixelWindowLimit, Mode::sixel}),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole reduced picture writes black spaces over the cells round it and none over those its
// image covers whole, which the erase before it took any text off: at 80 x 24 of 8 x 16 pixels
// the 490 x 368 pixels from column 9 cover 61 x 23 cells whole.
TEST(ReducedWholePictureTest, WritesNoSpaceUnderTheImage)
{
    for (const TerminalKind kind : {TerminalKind::kitty, TerminalKind::konsole}) {
        SCOPED_TRACE(kind == TerminalKind::kitty ? "kitty" : "konsole");
        ClockOnTerminal run(FrameCase{"reduced", kind, "", Mode::kitty}, {80, 24, 8, 16});
        const std::size_t firstFrame = runEightPasses(run);
        const std::string output = run.player.output().substr(0, firstFrame);
        const std::size_t erase = output.rfind("\x1b[2J");
        ASSERT_NE(erase, std::string::npos);
        std::vector<int> spaces(80 * 24, 0);
        static const std::regex spacesAfterMove("\x1b\\[(\\d+);(\\d+)H( +)");
        const std::string whole = output.substr(erase);
        for (auto match = std::sregex_iterator(whole.begin(), whole.end(), spacesAfterMove); match != std::sregex_iterator(); ++match) {
            const int row = std::stoi((*match)[1]) - 1, column = std::stoi((*match)[2]) - 1;
            for (int i = 0; i < (*match)[3].length(); ++i) ++spaces[static_cast<std::size_t>(row * 80 + column + i)];
        }
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 80; ++column) {
                const bool hidden = column >= 9 && column < 9 + 61 && row < 23;
                const int written = spaces[static_cast<std::size_t>(row * 80 + column)];
                if (hidden) EXPECT_EQ(written, 0) << "a space under the image at " << column << ", " << row;
                else EXPECT_GE(written, 1) << "no black space at " << column << ", " << row;
            }
        run.display.restoreStartMode();
    }
}

// The first and last columns the picture covers: every cell of it is drawn on blue or in colour,
// every cell round it is a black space. The bottom row, the banner's, is left out.
std::pair<int, int> pictureColumns(const TerminalPicture& picture, const PlayedSize& size)
{
    int first = size.columns, last = -1;
    for (int row = 0; row < size.rows - 1; ++row)
        for (int column = 0; column < size.columns; ++column) {
            const TerminalPicture::Cell& cell = picture.cell(column, row);
            if (cell.glyph == " " && cell.background == Black) continue;
            first = std::min(first, column);
            last = std::max(last, column);
        }
    return {first, last};
}

// tmux gives a pane the cell size of its terminal: xterm's 6 x 13 cells make each half a cell
// 13/12 as high as wide, so a pane of 80 x 23 holds 44 sub-pixel rows and 44 * 4/3 * 13/12 = 63.6
// columns, 64 from column 8. Where that terminal told tmux nothing, the pane says 16 x 32, a
// stand-in: the cells are taken as twice as high as wide, 44 * 4/3 = 58.7 columns, 59 from column
// 10, and no picture of pixels is built on it, even where the terminal says it has sixel.
TEST(TerminalDisplayTest, InsideTmuxThePaneCellSizeShapesTheCellsUnlessItIsTmuxsStandIn)
{
    struct PaneCase {
        const char* name;
        TerminalKind kind;
        PlayedSize size;
        int firstColumn, lastColumn;
    };
    const PaneCase cases[] = {
        {"xterm's cells", TerminalKind::plain, {80, 23, 6, 13}, 8, 71},
        {"the stand-in", TerminalKind::plain, {80, 23, 16, 32}, 10, 68},
        {"the stand-in, sixel", TerminalKind::sixel, {80, 23, 16, 32}, 10, 68},
    };
    for (const PaneCase& c : cases) {
        ClockOnTerminal run(FrameCase{c.name, c.kind, "", Mode::cells, true}, c.size);
        runEightPasses(run);
        EXPECT_EQ(run.display.mode(), Mode::cells) << c.name;
        const TerminalPicture picture = run.decoded();
        ASSERT_TRUE(picture.problems().empty()) << c.name << ": " << picture.problems().front();
        EXPECT_EQ(pictureColumns(picture, c.size), std::make_pair(c.firstColumn, c.lastColumn)) << c.name;
        run.display.restoreStartMode();
    }
}

// foot reports its window as the sixel limit: once the window grows, the picture is exact, and
// the answers to the questions asked again never reach the keys.
TEST(TerminalDisplayTest, AfterAResizeTheLimitsAreAskedAgain)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    GTEST_SKIP() << "libsixel is needed to decode sixel";
#else
    ClockOnTerminal run(FrameCase{"foot", TerminalKind::sixelWindowLimit, "", Mode::sixel}, {80, 24, 8, 16});
    runEightPasses(run);
    ASSERT_TRUE(run.display.pixels().reduced());
    run.player.resize({120, 45, 8, 16});
    raise(SIGWINCH);
    run.player.type("k");
    std::string keys;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((run.display.pixels().reduced() || keys.empty()) && std::chrono::steady_clock::now() < deadline) {
        run.display.idle(20ms);
        keys += run.display.pollKey();
    }
    EXPECT_FALSE(run.display.pixels().reduced()) << "still reduced after the window grew";
    EXPECT_EQ(keys, "k");
    EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, Mode::sixel, playedSize()));
    EXPECT_EQ(run.display.pollKey(), "");
    run.display.restoreStartMode();
#endif
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The blue fill is presented before the font is read; a kitty terminal gets one image, of the
// finished start-up picture, and then only what changes: frame edits where the terminal has them,
// small images over the picture where it does not, the picture sent anew now and then.
TEST(TerminalDisplayTest, KittyTerminalsGetTheFinishedStartUpPictureOnceThenOnlyChanges)
{
    for (const TerminalKind kind : {TerminalKind::kitty, TerminalKind::konsole}) {
        const bool editing = kind == TerminalKind::kitty;
        // No whole picture after a set number of frames: only what the changes bring.
        ClockOnTerminal run(FrameCase{"", kind, "", Mode::kitty, false, CellSymbols::quadrants, 0});
        startUp(run.state);
        run.display.idle(10ms);
        run.player.waitQuiet(100ms);
        const std::string startUpOutput = run.player.output();
        EXPECT_EQ(count(startUpOutput, "a=T"), 1u) << "one image at start-up, kitty " << editing;
        EXPECT_EQ(count(startUpOutput, "a=f"), 0u) << "and no edit of it";
        EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, PictureMode::kitty, playedSize())) << "start-up, kitty " << editing;

        run.presentFirstPass();
        // Each second taken by the terminal before the next, as it is at the clock's pace.
        for (int second = 0; second < 70; ++second) {
            run.nextSecond();
            for (int turn = 0; turn < 2; ++turn) run.display.idle(5ms);
            run.player.waitQuiet(15ms);
        }
        const TerminalPicture picture = run.decoded();
        EXPECT_TRUE(showsScreen(picture, *run.screen, PictureMode::kitty, playedSize())) << "after 70 s, kitty " << editing;
        const std::string updates = run.player.output().substr(startUpOutput.size());
        EXPECT_EQ(count(updates, "a=f") > 0, editing);
        // Frame edits need no whole image; patches, a new one once they have piled up.
        const std::size_t wholeImages = count(updates, "a=T,f=100,i=1,") + count(updates, "a=T,f=100,i=2,");
        EXPECT_TRUE(editing ? wholeImages == 0 : wholeImages == 1) << wholeImages << " whole images, kitty " << editing;
        EXPECT_LE(picture.kittyImages().size(), 121u) << "the terminal keeps few images";
        run.display.restoreStartMode();
    }
}

// Where the terminal keeps the pixels under a sixel image's unset ones (xterm, foot), a patch
// paints only the pixels that changed, every one of them; one that may not keep them gets every
// pixel of a patch.
TEST(TerminalDisplayTest, SixelPatchesLeaveUnchangedPixelsOnlyWhereTheTerminalKeepsThem)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    GTEST_SKIP() << "libsixel is needed to decode sixel";
#else
    for (const TerminalKind kind : {TerminalKind::sixel, TerminalKind::sixelUnnamed}) {
        const bool keeps = kind == TerminalKind::sixel;
        ClockOnTerminal run(FrameCase{"", kind, "", Mode::sixel});
        startUp(run.state);
        run.presentFirstPass();
        run.decoded();
        const std::size_t firstFrame = run.player.output().size();
        // The screen pixels each second changes, counted against a copy of the screen.
        long changed = 0;
        std::vector<ColourIndex> before(static_cast<std::size_t>(Screen::width) * Screen::height);
        for (int second = 0; second < 7; ++second) {
            for (int y = 0; y < Screen::height; ++y)
                std::copy_n(run.screen->row(y).begin(), Screen::width, before.begin() + static_cast<std::ptrdiff_t>(y) * Screen::width);
            run.nextSecond();
            for (int y = 0; y < Screen::height; ++y)
                for (int x = 0; x < Screen::width; ++x)
                    changed += run.screen->row(y)[static_cast<std::size_t>(x)] != before[static_cast<std::size_t>(y) * Screen::width + x];
        }
        const TerminalPicture picture = run.decoded();
        EXPECT_TRUE(showsScreen(picture, *run.screen, Mode::sixel, playedSize())) << "keeps " << keeps;
        EXPECT_EQ(picture.sixelPixelsLeft() > 0, keeps);
        if (keeps) {
            TerminalPicture first(TerminalPlayer::columns, TerminalPlayer::rows, TerminalPlayer::cellWidth, TerminalPlayer::cellHeight);
            first.feed(std::string_view(run.player.output()).substr(0, firstFrame));
            EXPECT_EQ(picture.sixelPixelsSet() - first.sixelPixelsSet(), changed) << "pixels the patches set";
        }
        run.display.restoreStartMode();
    }
#endif
}

// Cells 13 pixels high cut through enlarged pixels at every scale but 13's multiples, so an
// enlarged pixel's rows can lie in two patches of one pass; each must paint its part.
TEST(TerminalDisplayTest, EnlargedSixelPatchesOnOddCellHeightsLeaveNothingStale)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    GTEST_SKIP() << "libsixel is needed to decode sixel";
#else
    for (int scale = 1; scale <= 9; ++scale) {
        PlayedSize size{(Screen::width * scale + 5) / 6 + 1, (Screen::height * scale + 12) / 13 + 2, 6, 13, Screen::width * scale};
        ClockOnTerminal run(FrameCase{"", TerminalKind::sixel, "", Mode::sixel}, size);
        // Each frame taken whole before the next: a frame that waits for the terminal goes with
        // the next one's changes, which would hide what a patch of one pass leaves.
        startUp(run.state);
        run.presentFirstPass();
        ASSERT_TRUE(run.allSent());
        const std::size_t firstFrame = run.player.outputSize();
        for (int second = 0; second < 7; ++second) {
            run.nextSecond();
            ASSERT_TRUE(run.allSent()) << "second " << second;
        }
        ASSERT_EQ(run.player.output().find("\x1b[0;40m\x1b[2J", firstFrame), std::string::npos) << "only patches after the first";
        ASSERT_EQ(run.display.mode(), Mode::sixel);
        ASSERT_EQ(run.display.pixels().scale, scale);
        EXPECT_TRUE(showsEnlargedSixel(run.decoded(), *run.screen, run.display.pixels())) << "scale " << scale;
        run.display.restoreStartMode();
    }
#endif
}

// kitty and Konsole enlarge an image over the cells it is placed on: an enlarged picture goes to
// them at one pixel a screen pixel, padded with black to whole cells of whole pixels, and so do
// kitty's edits and Konsole's patches, widened to cells that end on whole pixels, so that it costs
// what the 1 x picture does. Cells of 9, 7 and 15 pixels need the padding and the widening.
TEST(TerminalDisplayTest, KittyTerminalsEnlargeThePictureThemselvesAndShowTheScreenExactly)
{
    struct Cell {
        int width, height;
    };
    for (const TerminalKind kind : {TerminalKind::kitty, TerminalKind::konsole})
        for (const int scale : {2, 3})
            for (const Cell cell : {Cell{8, 16}, Cell{9, 18}, Cell{7, 15}}) {
                const PlayedSize size{(Screen::width * scale + cell.width - 1) / cell.width + 2,
                                      (Screen::height * scale + cell.height - 1) / cell.height + 3, cell.width, cell.height};
                const std::string what = std::string(kind == TerminalKind::kitty ? "kitty" : "konsole") + " at " + std::to_string(scale) +
                                         " x on " + std::to_string(cell.width) + " x " + std::to_string(cell.height);
                // The whole picture again after three frames: both kinds of frame are shown.
                ClockOnTerminal run(FrameCase{"", kind, "", Mode::kitty, false, CellSymbols::quadrants, 3}, size);
                runEightPasses(run);
                ASSERT_EQ(run.display.pixels().scale, scale) << what;
                const TerminalSize terminal{size.columns, size.rows, size.cellWidth, size.cellHeight};
                EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, PictureMode::kitty, terminal)) << what;
                // The whole images are of screen pixels, over whole image pixels of cells.
                const std::string output = run.player.output();
                const std::regex wholeImage("a=T,f=100,i=[12],z=-?[0-9]+,q=2,C=1(,c=([0-9]+),r=([0-9]+))?,m=");
                int wholeImages = 0;
                for (auto it = std::sregex_iterator(output.begin(), output.end(), wholeImage); it != std::sregex_iterator(); ++it) {
                    ++wholeImages;
                    ASSERT_TRUE((*it)[1].matched) << what;
                    const int columns = std::stoi((*it)[2]), rows = std::stoi((*it)[3]);
                    EXPECT_EQ(columns * cell.width % scale, 0) << what;
                    EXPECT_EQ(rows * cell.height % scale, 0) << what;
                    EXPECT_LT((columns - 1) * cell.width, Screen::width * scale + (scale - 1) * cell.width) << what << ": the fewest columns";
                }
                EXPECT_GE(wholeImages, 2) << what;
                run.display.restoreStartMode();
            }
}

// Text another program writes over the clock (wall, a background job) stays until the picture is
// sent whole again, after a set number of frames; then the terminal shows the screen exactly.
TEST(TerminalDisplayTest, TextWrittenOverTheClockIsGoneOnceThePictureIsSentWholeAgain)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    GTEST_SKIP() << "libsixel is needed to decode sixel";
#else
    for (const auto& [kind, mode] : {std::pair{TerminalKind::kitty, Mode::kitty}, std::pair{TerminalKind::konsole, Mode::kitty},
                                     std::pair{TerminalKind::sixel, Mode::sixel}, std::pair{TerminalKind::plain, Mode::cells}}) {
        ClockOnTerminal run(FrameCase{"", kind, "", mode, false, CellSymbols::quadrants, 5});
        startUp(run.state);
        ASSERT_EQ(run.display.mode(), mode);
        run.presentFirstPass();
        ASSERT_TRUE(run.allSent());
        constexpr char stray[] = "\x1b[5;5H\x1b[0mBroadcast message";
        ASSERT_EQ(::write(run.player.slave(), stray, sizeof stray - 1), static_cast<ssize_t>(sizeof stray - 1));
        const auto strayShown = [&run] {
            const TerminalPicture picture = run.decoded();
            return picture.cell(4, 4).glyph == "B" && picture.cell(5, 4).glyph == "r";
        };
        for (int second = 0; second < 3; ++second) {
            run.nextSecond();
            ASSERT_TRUE(run.allSent());
        }
        EXPECT_TRUE(strayShown()) << int(kind) << ": patches leave other cells alone";
        for (int second = 0; second < 3; ++second) {
            run.nextSecond();
            ASSERT_TRUE(run.allSent());
        }
        EXPECT_FALSE(strayShown()) << int(kind) << ": gone after five frames";
        EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, mode, playedSize())) << int(kind);
        run.display.restoreStartMode();
    }
#endif
}

// What differs between two played terminals of the same size: the cells' characters and the
// colours they show, and the pixels the picture shows (kitty's images, or the sixel canvas).
::testing::AssertionResult showsTheSame(const TerminalPicture& shown, const TerminalPicture& expected, Mode mode)
{
    long differing = 0;
    std::string first;
    const auto differs = [&](bool same, int x, int y, const char* what) {
        if (same) return;
        if (differing++ == 0) first = std::string(what) + " at " + std::to_string(x) + ", " + std::to_string(y);
    };
    for (int row = 0; row < expected.rows(); ++row)
        for (int column = 0; column < expected.columns(); ++column) {
            const TerminalPicture::Cell &a = shown.cell(column, row), &b = expected.cell(column, row);
            if (mode == Mode::cells) {
                // A block cell may be written as the opposite symbol on the colours swapped: the
                // same sub-pixels, at the finest split of halves and thirds.
                const auto blocks = testing::blockSubPixels(a.glyph, a.foreground, a.background, 2, 6);
                if (blocks && blocks == testing::blockSubPixels(b.glyph, b.foreground, b.background, 2, 6)) continue;
            }
            // A space shows no foreground.
            differs(a.glyph == b.glyph && (a.glyph == " " || a.foreground == b.foreground), column, row, "cell");
            differs(shown.shownBackground(column, row) == expected.shownBackground(column, row), column, row, "cell background");
        }
    const int width = expected.columns() * TerminalPlayer::cellWidth, height = expected.rows() * TerminalPlayer::cellHeight;
    for (int y = 0; y < height && mode != Mode::cells; ++y)
        for (int x = 0; x < width; ++x) {
            if (mode == Mode::sixel) {
                differs(shown.sixelPixel(x, y) == expected.sixelPixel(x, y), x, y, "sixel pixel");
                continue;
            }
            const std::uint8_t *a = shown.kittyPixel(x, y), *b = expected.kittyPixel(x, y);
            differs(a == b || (a && b && std::equal(a, a + 3, b)), x, y, "image pixel");
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " differ, the first the " << first;
}

// A terminal that stops reading for a while (busy, or slow to decode its images) holds the
// clock's frames up: the passes meanwhile wait, and once it reads again it gets what changed in
// them, pixels and text, not the whole picture again, which would only put it further behind.
// What they changed is shown as soon as the terminal has taken the frame before (the clock may be
// still), or with the next pass's changes when that comes first. Either way the terminal then
// shows what a terminal given the whole picture at that second does; cells and a reduced
// picture, whose characters follow the text's changes, too.
TEST(TerminalDisplayTest, ATerminalThatFallsBehindGetsWhatChangedMeanwhileNotTheWholePicture)
{
    struct Case {
        const char* name;
        TerminalKind kind;
        Mode mode;
        PlayedSize size;
    };
    const PlayedSize full{}, reduced{80, 24, 8, 16};
    std::vector<Case> cases = {{"kitty", TerminalKind::kitty, Mode::kitty, full},
                               {"konsole", TerminalKind::konsole, Mode::kitty, full},
                               {"cells", TerminalKind::plain, Mode::cells, full},
                               {"kitty reduced", TerminalKind::kitty, Mode::kitty, reduced},
                               {"konsole reduced", TerminalKind::konsole, Mode::kitty, reduced}};
#ifdef DIALCLOCK_HAVE_LIBSIXEL
    cases.push_back({"sixel", TerminalKind::sixel, Mode::sixel, full});
    cases.push_back({"sixel reduced", TerminalKind::sixelWindowLimit, Mode::sixel, reduced});
#endif
    for (const Case& c : cases) {
        ClockOnTerminal run(FrameCase{c.name, c.kind, "", c.mode, false, CellSymbols::quadrants, 0}, c.size);
        startUp(run.state);
        ASSERT_EQ(run.display.mode(), c.mode) << c.name;
        ASSERT_EQ(run.display.pixels().reduced(), c.size.columns == reduced.columns) << c.name;
        run.presentFirstPass();
        ASSERT_TRUE(run.allSent());
        const std::size_t before = run.player.outputSize();
        int seconds = 0;
        // Passes until the terminal holds a frame up, and a few more.
        const auto fallBehind = [&run, &seconds] {
            run.player.pauseReading();
            int waited = 0;
            for (int second = 0; second < 5000 && waited < 5; ++second, ++seconds) {
                run.nextSecond();
                if (run.display.outputPending()) ++waited;
            }
            return waited == 5;
        };
        // The same clock on a terminal that is given the whole picture of the second it has reached.
        const auto wholeAtThatSecond = [&] {
            auto whole = std::make_unique<ClockOnTerminal>(FrameCase{c.name, c.kind, "", c.mode}, c.size);
            whole->clock.advance(std::chrono::seconds(seconds));
            startUp(whole->state);
            whole->presentFirstPass();
            EXPECT_TRUE(whole->allSent()) << c.name;
            EXPECT_TRUE(std::equal(whole->screen->row(0).data(), whole->screen->row(0).data() + Screen::width * Screen::height,
                                   run.screen->row(0).data()))
                << c.name << ": both clocks draw the same screen";
            TerminalPicture picture = whole->decoded();
            whole->display.restoreStartMode();
            return picture;
        };
        ASSERT_TRUE(fallBehind()) << c.name << ": the terminal never held a frame up";
        run.player.resumeReading();
        ASSERT_TRUE(run.allSent());
        EXPECT_TRUE(showsTheSame(run.decoded(), wholeAtThatSecond(), c.mode)) << c.name << ": once the terminal took the frame";

        ASSERT_TRUE(fallBehind());
        run.player.resumeReading();
        run.player.waitQuiet(100ms);  // the terminal has room again, and the display has not looked
        run.nextSecond();
        ++seconds;
        ASSERT_TRUE(run.allSent());
        const TerminalPicture caughtUp = run.decoded();
        ASSERT_TRUE(caughtUp.problems().empty()) << c.name << ": " << caughtUp.problems().front();
        EXPECT_TRUE(showsTheSame(caughtUp, wholeAtThatSecond(), c.mode)) << c.name << ": with the next pass";
        if (!run.display.pixels().reduced()) {
            EXPECT_TRUE(showsScreen(caughtUp, *run.screen, c.mode, playedSize())) << c.name;
        }
        EXPECT_EQ(count(run.player.output().substr(before), "\x1b[2J"), 0u) << c.name << ": no whole picture";
        run.display.restoreStartMode();
    }
}

// Whether a string sequence (DCS, APC) is still open at `end`, as a terminal would parse `bytes`:
// ST ends one, CAN cancels it. And whether a kitty image sent in chunks still waits for its last.
struct OpenSequences {
    bool string = false;
    bool kittyChunks = false;
};
OpenSequences openAt(std::string_view bytes, std::size_t end)
{
    OpenSequences open;
    std::size_t start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (!open.string && bytes.substr(i, 2) == "\x1b_") {
            open.string = true;
            start = i;
        } else if (!open.string && bytes.substr(i, 2) == "\x1bP") {
            open.string = true;
            start = 0;
        } else if (open.string && bytes[i] == '\x18') {
            open.string = false;
        } else if (open.string && bytes.substr(i, 2) == "\x1b\\") {
            open.string = false;
            if (start > 0) {
                const std::string_view keys = bytes.substr(start + 3, bytes.find(';', start) - start - 3);
                open.kittyChunks = keys.find("m=1") != std::string_view::npos;
            }
        }
    }
    return open;
}

// A key while the terminal takes nothing: the end waits for it a moment, then cuts the frame, and
// the sequence left open is ended before the terminal is given back.
TEST(TerminalDisplayTest, AFrameCutShortAtTheEndLeavesNoSequenceOpen)
{
    for (const auto& [kind, mode] : {std::pair{TerminalKind::kitty, Mode::kitty}, std::pair{TerminalKind::sixel, Mode::sixel}}) {
        ClockOnTerminal run(FrameCase{"", kind, "", mode, false, CellSymbols::quadrants, 1, 0ms}, PlayedSize{80, 31, 72, 144, 6000});
        startUp(run.state);
        ASSERT_EQ(run.display.pixels().scale, 9);
        run.presentFirstPass();
        ASSERT_TRUE(run.allSent());
        const std::size_t before = run.player.outputSize();
        // Every other frame is whole: one of these is, at 9 x far more than the terminal holds at
        // once; on cells this large it is nearly all image. A key comes while it is written.
        run.nextSecond();
        run.nextSecond();
        run.player.type("x");
        std::string key;
        for (int turn = 0; turn < 100 && key.empty(); ++turn) {
            run.display.idle(10ms);
            key = run.display.pollKey();
        }
        EXPECT_EQ(key, "x");
        run.display.restoreStartMode();
        run.player.waitQuiet(100ms);
        const std::string output = run.player.output();
        ASSERT_TRUE(output.ends_with(leaveSequence)) << int(kind);
        const std::size_t leave = output.size() - (sizeof leaveSequence - 1);
        // What the end writes begins with kitty's deletes of the images, where there are any.
        const std::size_t ending = std::min(leave, output.find("\x1b_Ga=d", before));
        const OpenSequences open = openAt(output, ending);
        EXPECT_FALSE(open.string) << int(kind);
        EXPECT_FALSE(open.kittyChunks) << int(kind);
    }
}

// The bytes of the start-up, the first pass and three more seconds, each frame taken whole.
std::size_t bytesOfFourSeconds(TerminalKind kind, PlayedSize size, Mode expected)
{
    ClockOnTerminal run(FrameCase{"", kind, "", expected}, size);
    run.player.countOnly();
    startUp(run.state);
    EXPECT_EQ(run.display.mode(), expected) << size.columns << " x " << size.rows;
    run.presentFirstPass();
    EXPECT_TRUE(run.allSent()) << size.columns << " x " << size.rows;
    for (int second = 0; second < 3; ++second) {
        run.nextSecond();
        EXPECT_TRUE(run.allSent()) << size.columns << " x " << size.rows;
    }
    run.display.restoreStartMode();
    return run.player.bytesWritten();
}

// A terminal far larger than any screen costs what one that just holds the largest picture does.
TEST(TerminalDisplayTest, AHugeTerminalWritesNoMoreThanTheLargestPictureNeeds)
{
    struct Case {
        TerminalKind kind;
        PlayedSize huge;
        PlayedSize largest;  // the smallest terminal with the same picture
        Mode mode;
    };
    const Case cases[] = {
        {TerminalKind::plain, {65535, 65535, 0, 0}, {640, 241, 0, 0}, Mode::cells},
        {TerminalKind::kitty, {10000, 10000, 8, 16}, {720, 271, 8, 16}, Mode::kitty},
        {TerminalKind::sixelWindowLimit, {10000, 10000, 8, 16}, {720, 271, 8, 16}, Mode::sixel},
        // xterm tells its cells' pixels only in the window's, which wrap past 65,535.
        {TerminalKind::sixel, {10000, 10000, 8, 16, 10000}, {640, 241, 0, 0}, Mode::cells},
    };
    for (const Case& c : cases) {
        const std::size_t largest = bytesOfFourSeconds(c.kind, c.largest, c.mode);
        const std::size_t huge = bytesOfFourSeconds(c.kind, c.huge, c.mode);
        // Only the numbers of the cursor moves grow.
        EXPECT_LE(huge, largest + largest / 20) << c.huge.columns << " x " << c.huge.rows << " against " << largest << ", kind " << int(c.kind);
    }
}

// From 1 x 1 up, every size of every kind: the picture is drawn, the cursor never sent past the
// terminal's edge, and what is sent decodes.
TEST(TerminalDisplayTest, TinyTerminalsStaySound)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {10, 4}, {80, 2}, {2, 80}, {80, 3}};
    const std::regex cursorMove("\x1b\\[([0-9]+);([0-9]+)H");
    for (const TerminalKind kind : {TerminalKind::plain, TerminalKind::kitty, TerminalKind::sixelWindowLimit})
        for (const auto& [columns, rows] : sizes) {
            const std::string name = std::to_string(columns) + " x " + std::to_string(rows) + " kind " + std::to_string(int(kind));
            ClockOnTerminal run(FrameCase{"", kind, "", Mode::none}, PlayedSize{columns, rows, 8, 16});
            runEightPasses(run);
            const TerminalPicture picture = run.decoded();
            EXPECT_TRUE(picture.problems().empty()) << name << ": " << picture.problems().front();
            const std::string output = run.player.output();
            for (auto move = std::sregex_iterator(output.begin(), output.end(), cursorMove); move != std::sregex_iterator(); ++move)
                ASSERT_TRUE(std::stoi((*move)[1]) <= rows && std::stoi((*move)[2]) <= columns) << name << ": " << move->str(0).substr(1);
            run.display.restoreStartMode();
        }
}

TEST(TerminalDisplayTest, KeysTypedDuringTheQueriesAreKeptAndRepliesAreNot)
{
    TerminalPlayer player(TerminalKind::plain);
    player.type("a\x1b[A");
    TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm", "", false}, {});
    Screen screen;
    ASSERT_TRUE(display.enterGraphicsMode(screen));
    EXPECT_EQ(display.pollKey(), "a");
    EXPECT_EQ(display.pollKey(), std::string("\0H", 2));
    player.type("\x1b[?62;22c\x1b_Gi=31;OK\x1b\\");  // late replies
    player.waitQuiet(30ms);
    EXPECT_EQ(display.pollKey(), "");
    player.type("\x03");  // Ctrl-C is a key like any other
    display.idle(200ms);
    EXPECT_EQ(display.pollKey(), "\x03");
    display.restoreStartMode();
}

TEST(TerminalDisplayTest, NoTerminalOrADumbOneCannotShowThePicture)
{
    Screen screen;
    EXPECT_FALSE(TerminalDisplay(-1, TerminalEnvironment{"xterm", "", false}, {}).enterGraphicsMode(screen));
    TerminalPlayer player(TerminalKind::plain);
    EXPECT_FALSE(TerminalDisplay(player.slave(), TerminalEnvironment{"dumb", "", false}, {}).enterGraphicsMode(screen));
    EXPECT_FALSE(TerminalDisplay(player.slave(), TerminalEnvironment{"", "", false}, {}).enterGraphicsMode(screen));
    EXPECT_EQ(player.output(), "") << "nothing is sent to a terminal that is not used";
}

TEST(TerminalDisplayTest, AClosedTerminalEndsTheClockAndIdleDoesNotSpin)
{
    TerminalPlayer player(TerminalKind::plain);
    TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm", "", false}, {});
    Screen screen;
    ASSERT_TRUE(display.enterGraphicsMode(screen));
    player.closeMaster();
    auto start = std::chrono::steady_clock::now();
    display.idle(2s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the hang-up ends the wait";
    EXPECT_FALSE(display.pollKey().empty());
    start = std::chrono::steady_clock::now();
    display.idle(100ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms) << "idle returned at once: a loop would spin";
    EXPECT_FALSE(display.pollKey().empty());
    display.restoreStartMode();
}

}  // namespace
}  // namespace dialclock::testing
