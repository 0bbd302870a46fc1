// The writers of the picture as the display changes from one to another.
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TerminalPlayer.h"
#include "platform/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

// A kitty picture that no longer fits gives way to cells, and its images (the picture, patches,
// the text backing) must not stay on the terminal under them: the cells' first picture deletes
// them all.
TEST(PictureWritersTest, CellsAfterAKittyPictureDeleteEveryImage)
{
    const std::string deleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";
    for (const TerminalKind kind : {TerminalKind::kitty, TerminalKind::konsole}) {
        TerminalPlayer player(kind, {});
        TerminalDisplay display(player.slave(), {"xterm-256color", "", false}, {});
        const auto screen = std::make_unique<Screen>();
        ASSERT_TRUE(display.enterGraphicsMode(*screen));
        ASSERT_EQ(display.mode(), TerminalDisplay::Mode::kitty);
        display.present();
        display.idle(10ms);  // sends the picture held back for the first frame
        ASSERT_TRUE(player.waitFor("\x1b[H", 5s));
        EXPECT_EQ(player.output().find(deleteAll), std::string::npos) << int(kind);

        player.resize({6, 3, 8, 16});  // 48 pixels across: too few for any picture
        raise(SIGWINCH);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (display.mode() != TerminalDisplay::Mode::cells && std::chrono::steady_clock::now() < deadline) {
            display.idle(20ms);
            display.pollKey();
        }
        ASSERT_EQ(display.mode(), TerminalDisplay::Mode::cells) << int(kind);
        while (display.outputPending() && std::chrono::steady_clock::now() < deadline) display.idle(10ms);
        EXPECT_TRUE(player.waitFor(deleteAll, 5s)) << int(kind);
        display.restoreStartMode();
    }
}

// A terminal's name can come after its other answers, once the display has laid the picture out:
// from then on kitty itself gets its picture edited in place (a=f), no more patches (a=T).
TEST(PictureWritersTest, AKittyNameThatComesLateTurnsPatchesIntoEdits)
{
    TerminalPlayer player(TerminalKind::konsole, {});
    TerminalDisplay display(player.slave(), {"xterm-256color", "", false}, {});
    const auto screen = std::make_unique<Screen>();
    ASSERT_TRUE(display.enterGraphicsMode(*screen));
    ASSERT_EQ(display.mode(), TerminalDisplay::Mode::kitty);
    ASSERT_FALSE(display.capabilities().editsKittyFrames());
    display.present();
    display.idle(10ms);  // sends the picture held back for the first frame
    ASSERT_TRUE(player.waitFor("\x1b[H", 5s));
    screen->clearDamage();

    player.type("\x1bP>|kitty(0.26.5)\x1b\\");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!display.capabilities().editsKittyFrames() && std::chrono::steady_clock::now() < deadline) {
        display.idle(10ms);
        EXPECT_EQ(display.pollKey(), "");
    }
    ASSERT_TRUE(display.capabilities().editsKittyFrames());
    const std::size_t before = player.output().size();
    screen->setPixel(100, 100, LightRed);
    display.present();
    while (display.outputPending() && std::chrono::steady_clock::now() < deadline) display.idle(10ms);
    ASSERT_TRUE(player.waitFor("a=f,", 5s));
    const std::string frame = player.output().substr(before);
    EXPECT_NE(frame.find("a=f,"), std::string::npos);
    EXPECT_EQ(frame.find("a=T,"), std::string::npos);
    display.restoreStartMode();
}

}  // namespace
}  // namespace dialclock::testing
