// The clock on a pseudo-terminal, in-process: the display's output is decoded the way each kind of
// terminal would show it and compared with the screen, pixel by pixel or half-cell by half-cell.
#include <termios.h>

#include <gtest/gtest.h>

#include "ShowsScreen.h"
#include "TerminalPicture.h"
#include "TerminalPlayer.h"
#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryDisplay.h"
#include "platform/terminal/TerminalDisplay.h"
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
};

void PrintTo(const FrameCase& frameCase, std::ostream* out) { *out << frameCase.name; }

// The clock's whole program on a terminal display, driven by a scripted clock.
struct ClockOnTerminal {
    explicit ClockOnTerminal(const FrameCase& frameCase)
        : kind(frameCase.kind), player(frameCase.kind),
          display(player.slave(), TerminalEnvironment{"xterm-256color", frameCase.colorTerm, false}, options(frameCase.kind))
    {
        const auto font = defaultFontImage();
        fontFile.content.assign(font.begin(), font.end());
    }

    static TerminalDisplay::Options options(TerminalKind kind)
    {
        TerminalDisplay::Options options;
        if (kind == TerminalKind::silent) options.replyWait = 200ms;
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
        TerminalPicture picture(TerminalPlayer::columns, TerminalPlayer::rows, TerminalPlayer::cellWidth, TerminalPlayer::cellHeight);
        if (kind == TerminalKind::konsole) picture.playKonsole();
        picture.feed(player.output());
        return picture;
    }

    TerminalKind kind;
    TerminalPlayer player;
    TerminalDisplay display;
    ScriptedClock clock{2024, 1, 9, clockTime(12, 34, 56, 70)};
    MemoryConsole console;
    MemoryFontFile fontFile;
    Platform platform{display, display, clock, console, fontFile};
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    Clock state{platform, *screen, {}, makeDialGeometry(), {}};
};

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
    run.state.hands.previousSecond = -1;
    drawRedrawPass(run.state, readClock(run.clock.now()));
    presentScreen(run.state);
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
                                           FrameCase{"silent", TerminalKind::silent, "", Mode::cells}),
                         [](const auto& info) { return std::string(info.param.name); });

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
        ClockOnTerminal run(FrameCase{"", kind, "", Mode::kitty});
        startUp(run.state);
        run.display.idle(10ms);
        run.player.waitQuiet(100ms);
        const std::string startUpOutput = run.player.output();
        EXPECT_EQ(count(startUpOutput, "a=T"), 1u) << "one image at start-up, kitty " << editing;
        EXPECT_EQ(count(startUpOutput, "a=f"), 0u) << "and no edit of it";
        EXPECT_TRUE(showsScreen(run.decoded(), *run.screen, PictureMode::kitty, playedSize())) << "start-up, kitty " << editing;

        run.state.hands.previousSecond = -1;
        drawRedrawPass(run.state, readClock(run.clock.now()));
        presentScreen(run.state);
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
        const std::size_t wholeImages = count(updates, "s=640,v=480");
        EXPECT_TRUE(editing ? wholeImages == 0 : wholeImages == 1) << wholeImages << " whole images, kitty " << editing;
        EXPECT_LE(picture.kittyImages().size(), 121u) << "the terminal keeps few images";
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
