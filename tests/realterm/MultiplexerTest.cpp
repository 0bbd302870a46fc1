// End to end: the real program in tmux and in GNU screen (with Debian's own /etc/screenrc, which
// leaves the alternate screen off), each inside xterm under Xvfb at xterm's default 80 × 24. After
// the key that ends the clock the multiplexer's own copy of its screen must be clean and neither
// its title nor xterm's changed; while it runs, that copy shows the captions and the banner as text,
// and on xterm's screenshot the dial is round and the text shows as characters alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "ShellCommands.h"
#include "WaitUntil.h"
#include "DialShape.h"
#include "RealTerminal.h"

namespace dialclock::testing {
namespace {

constexpr double boundSeconds = 60;
const std::string banner = "Ručičkové hodiny: místní čas a dnešní datum. Stiskem libovolné klávesy skončíte.";
const std::regex timeCaption("12:[34][0-9]:[0-5][0-9]");
const std::string dateCaption = "09.01.2024";
const std::string prompt = "clock-test$";  // the shell's PS1, less the space a copy trims

// Clean: nothing on the screen but the shell's prompt.
bool onlyPrompts(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto end = line.find_last_not_of(' ');
        if (end != std::string::npos && line.substr(0, end + 1) != prompt) return false;
    }
    return true;
}

// How a test drives one multiplexer: its copy of the screen, its titles, keys typed into it.
struct Multiplexer {
    std::string name;
    std::vector<std::string> needs;
    std::function<std::vector<std::string>(const std::filesystem::path& home)> command;
    std::function<std::string(const RealTerminal&)> screenText;
    std::function<std::string(const RealTerminal&)> title;
    std::function<void(const RealTerminal&, const std::string&)> type;
    std::function<std::string(const std::string&)> asCopied;  // how text reads in its copy of the screen
    // Ends the multiplexer's server, which outlives the terminal it was started in.
    std::function<void(const RealTerminal&)> quit;
};

std::string asItIs(const std::string& text) { return text; }

// GNU screen 4.9's hardcopy keeps only the low byte of each character's code point.
std::string lowBytes(const std::string& utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        bytes += static_cast<char>(code & 0xff);
        i += length;
    }
    return bytes;
}

std::string tmuxCall(const RealTerminal& terminal, const std::string& arguments)
{
    return commandOutput("tmux -S '" + (terminal.desktop().home() / "tmux.socket").string() + "' " + arguments + " 2>/dev/null");
}

std::string screenCall(const RealTerminal& terminal, const std::string& arguments)
{
    return commandOutput("SCREENDIR='" + (terminal.desktop().home() / "screens").string() + "' screen -S clock " + arguments +
                  " 2>/dev/null");
}

const Multiplexer& tmux()
{
    static const Multiplexer multiplexer{
        "tmux",
        {"tmux"},
        [](const std::filesystem::path& home) {
            // A login shell would take its prompt from /etc/profile.
            return std::vector<std::string>{"tmux", "-S", (home / "tmux.socket").string(), "-f", "/dev/null", "new-session",
                                            "env PS1='" + prompt + " ' sh"};
        },
        [](const RealTerminal& terminal) { return tmuxCall(terminal, "capture-pane -p"); },
        [](const RealTerminal& terminal) { return tmuxCall(terminal, "display-message -p '#{pane_title}'"); },
        [](const RealTerminal& terminal, const std::string& keys) { tmuxCall(terminal, "send-keys -l '" + keys + "'"); },
        asItIs,
        [](const RealTerminal& terminal) { tmuxCall(terminal, "kill-server"); },
    };
    return multiplexer;
}

const Multiplexer& gnuScreen()
{
    static const Multiplexer multiplexer{
        "screen",
        {"screen"},
        [](const std::filesystem::path& home) {
            std::filesystem::create_directories(home / "screens");
            std::filesystem::permissions(home / "screens", std::filesystem::perms::owner_all);
            return std::vector<std::string>{"env", "SCREENDIR=" + (home / "screens").string(), "screen", "-S", "clock", "sh"};
        },
        [](const RealTerminal& terminal) {
            const auto copy = terminal.desktop().home() / "hardcopy.txt";
            std::filesystem::remove(copy);
            screenCall(terminal, "-X hardcopy '" + copy.string() + "'");
            waitUntil([&] { return std::filesystem::exists(copy); }, 5);
            std::ifstream in(copy);
            return std::string(std::istreambuf_iterator<char>(in), {});
        },
        [](const RealTerminal& terminal) { return screenCall(terminal, "-Q title"); },
        [](const RealTerminal& terminal, const std::string& keys) { screenCall(terminal, "-X stuff '" + keys + "'"); },
        lowBytes,
        [](const RealTerminal& terminal) { screenCall(terminal, "-X quit"); },
    };
    return multiplexer;
}

std::string xtermTitle(const RealTerminal& terminal)
{
    const std::string display = "DISPLAY=" + terminal.desktop().display();
    return commandOutput(display + " xdotool search --classname xterm getwindowname %@ 2>/dev/null");
}

class MultiplexerTest : public ::testing::TestWithParam<const Multiplexer*> {
protected:
    void SetUp() override
    {
        for (const auto& program : multiplexer().needs)
            if (!programInstalled(program)) GTEST_SKIP() << program << " not installed";
        if (const std::string missing = missingPrograms(xtermVt340()); !missing.empty()) GTEST_SKIP() << missing << " not installed";
        if (!programInstalled("xdotool")) GTEST_SKIP() << "xdotool not installed";

        // The command is typed into the multiplexer's shell, so it is kept short in a script.
        TerminalKind kind = xtermVt340();
        kind.screen = {1024, 768};
        terminal_ = std::make_unique<RealTerminal>(kind, true, [&](const std::filesystem::path& folder) {
            std::ofstream script(folder / "clock.sh");
            std::string line = "exec";
            for (const auto& word : clockCommand(FakedClock{})) line += " '" + word + "'";
            script << line << "\n";
            return multiplexer().command(folder);
        });
        ASSERT_TRUE(waitUntil([&] { return text().find(prompt) != std::string::npos; }, boundSeconds))
            << multiplexer().name << " showed no prompt:\n" << text() << terminal_->log();
    }

    void TearDown() override
    {
        if (terminal_) multiplexer().quit(*terminal_);
    }

    const Multiplexer& multiplexer() const { return *GetParam(); }
    std::string text() const { return multiplexer().screenText(*terminal_); }
    void startClock() const { multiplexer().type(*terminal_, "clear; sh " + (terminal_->desktop().home() / "clock.sh").string() + "\r"); }

    // Half blocks, or the date written as text.
    bool showsClock(const std::string& shown) const
    {
        for (const char* mark : {"\u2580", "\u2584", "09.01.2024"})
            if (shown.find(multiplexer().asCopied(mark)) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<RealTerminal> terminal_;
};

TEST_P(MultiplexerTest, LeavesNoTraceAfterTheKey)
{
    const std::string titleBefore = multiplexer().title(*terminal_);
    const std::string xtermTitleBefore = xtermTitle(*terminal_);
    startClock();
    ASSERT_TRUE(waitUntil([&] { return showsClock(text()); }, boundSeconds)) << "no clock on " << multiplexer().name << ":\n" << text();
    terminal_->keepScreenshot(multiplexer().name + "-cells");

    multiplexer().type(*terminal_, "x");
    std::string after;
    EXPECT_TRUE(waitUntil([&] {
        after = text();
        return after.find(prompt) != std::string::npos && onlyPrompts(after);
    }, boundSeconds)) << "the clock left this on " << multiplexer().name << "'s screen:\n" << after;
    EXPECT_EQ(multiplexer().title(*terminal_), titleBefore);
    EXPECT_EQ(xtermTitle(*terminal_), xtermTitleBefore);
}

TEST_P(MultiplexerTest, ShowsTheCaptionsAndTheBannerAsText)
{
    startClock();
    std::string shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = text();
        return shown.find(multiplexer().asCopied(banner)) != std::string::npos && shown.find(dateCaption) != std::string::npos &&
               std::regex_search(shown, timeCaption);
    }, boundSeconds)) << "the captions and the banner are not all text on " << multiplexer().name << "'s screen:\n" << shown;
    terminal_->keepScreenshot(multiplexer().name);
}

std::string multiplexerName(const ::testing::TestParamInfo<const Multiplexer*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(Multiplexers, MultiplexerTest, ::testing::Values(&tmux(), &gnuScreen()), multiplexerName);

bool lightCyan(const std::uint8_t* rgb) { return rgb[0] <= 100 && rgb[1] >= 200 && rgb[2] >= 200; }

// A solid square of light cyan, `side` pixels or more: the date caption's or the banner's pixels
// turned into half blocks. The strokes of xterm's 6 x 13 glyphs are one or two pixels wide.
bool lightCyanBlock(const Screenshot& shot, int side)
{
    for (int y = 0; y + side <= shot.height; ++y)
        for (int x = 0; x + side <= shot.width; ++x) {
            bool solid = true;
            for (int dy = 0; dy < side && solid; ++dy)
                for (int dx = 0; dx < side && solid; ++dx) solid = lightCyan(shot.at(x + dx, y + dy));
            if (solid) return true;
        }
    return false;
}

// The picture on xterm's screenshot: both multiplexers pass xterm's cell size on to the program
// in the pane's window size, which shapes the cells, so the dial is round. The captions and the
// banner show as characters alone, with none of their pixels as blocks in the cells round them.
class MultiplexerDialTest : public MultiplexerTest {};

TEST_P(MultiplexerDialTest, ShowsTheDialRoundAndNoTextAsBlocks)
{
    startClock();
    Box box;
    std::optional<Screenshot> shot;
    EXPECT_TRUE(waitUntil([&] {
        shot = terminal_->desktop().screenshot();
        return shot && roundDial(*shot, box = yellowBox(*shot));
    }, boundSeconds)) << "the dial is " << box.width() << " x " << box.height() << " pixels in " << multiplexer().name;
    terminal_->keepScreenshot(multiplexer().name + "-dial");
    ASSERT_TRUE(shot) << "no screenshot of " << multiplexer().name;
    EXPECT_FALSE(lightCyanBlock(*shot, 4)) << "the date's or the banner's pixels show as blocks in " << multiplexer().name;
}

INSTANTIATE_TEST_SUITE_P(Multiplexers, MultiplexerDialTest, ::testing::Values(&tmux(), &gnuScreen()), multiplexerName);

// GNU screen inside terminals that set COLORTERM=truecolor for their children (kitty, Konsole),
// which passes into screen: screen 4.9 takes 24-bit SGR for other attributes, so the clock must
// use the ANSI colours there. On the terminal's screenshot the dial's blue fills most of the
// picture and its yellow shows, in the terminal's own shades of the two.
bool blueish(const std::uint8_t* rgb) { return rgb[2] >= 120 && rgb[2] >= std::max(rgb[0], rgb[1]) + 50; }
bool yellowish(const std::uint8_t* rgb) { return rgb[0] >= 180 && rgb[1] >= 150 && rgb[2] + 80 <= std::min(rgb[0], rgb[1]); }

class ScreenColourTest : public ::testing::TestWithParam<const TerminalKind*> {
protected:
    void SetUp() override
    {
        if (!programInstalled("screen")) GTEST_SKIP() << "screen not installed";
        if (const std::string missing = missingPrograms(*GetParam()); !missing.empty()) GTEST_SKIP() << missing << " not installed";
        if (libfaketimePath().empty()) GTEST_SKIP() << "libfaketime not installed";
        terminal_ = std::make_unique<RealTerminal>(*GetParam(), true, [&](const std::filesystem::path& folder) {
            std::ofstream script(folder / "clock.sh");
            std::string line = "exec";
            for (const auto& word : clockCommand(FakedClock{})) line += " '" + word + "'";
            script << line << "\n";
            return gnuScreen().command(folder);
        });
        ASSERT_TRUE(waitUntil([&] { return gnuScreen().screenText(*terminal_).find(prompt) != std::string::npos; }, boundSeconds))
            << "screen showed no prompt in " << GetParam()->name << terminal_->log();
    }

    void TearDown() override
    {
        if (terminal_) gnuScreen().quit(*terminal_);
    }

    std::unique_ptr<RealTerminal> terminal_;
};

TEST_P(ScreenColourTest, ShowsTheDialInColour)
{
    gnuScreen().type(*terminal_, "clear; sh " + (terminal_->desktop().home() / "clock.sh").string() + "\r");
    long blue = 0, yellow = 0;
    const bool coloured = waitUntil([&] {
        const std::optional<Screenshot> shot = terminal_->desktop().screenshot();
        if (!shot) return false;
        blue = yellow = 0;
        for (int y = 0; y < shot->height; ++y)
            for (int x = 0; x < shot->width; ++x) {
                blue += blueish(shot->at(x, y));
                yellow += yellowish(shot->at(x, y));
            }
        return blue >= 40000 && yellow >= 1000;
    }, boundSeconds);
    terminal_->keepScreenshot("screen-in-" + GetParam()->name);
    EXPECT_TRUE(coloured) << blue << " blue and " << yellow << " yellow pixels in screen inside " << GetParam()->name;
}

INSTANTIATE_TEST_SUITE_P(TrueColourTerminals, ScreenColourTest, ::testing::Values(&kitty(), &konsole()),
                         [](const auto& info) { return info.param->name; });

}  // namespace
}  // namespace dialclock::testing
