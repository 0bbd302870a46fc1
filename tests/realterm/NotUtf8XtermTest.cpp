// End to end: the real program in xterm outside UTF-8 (`LC_ALL=C xterm +u8`), which takes the
// bytes 0x80 to 0x9F as C1 controls. xterm's own copy of its screen (print-immediate, bound to
// F12) shows the banner whole on one row while the clock runs; after the key the screen holds
// what the shell wrote before and after it and nothing else, and xterm reports its tab stops
// (DECTABSR) as they were: every eighth column.
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "ShellCommands.h"
#include "WaitUntil.h"
#include "RealTerminal.h"

namespace dialclock::testing {
namespace {

constexpr double boundSeconds = 60;
const std::string banner = "Rucickove hodiny: mistni cas a dnesni datum. Stiskem libovolne klavesy skoncite.";
const std::regex timeCaption("12:[34][0-9]:[0-5][0-9]");

TerminalKind plainXterm()
{
    TerminalKind kind;
    kind.name = "xterm +u8";
    kind.needs = {"xterm", "xdotool"};
    kind.files = {"/usr/share/fonts/X11/misc/6x13.pcf.gz"};
    kind.unsized = {"xterm", "+u8", "-geometry", "100x30+0+0", "-xrm", "XTerm*printFileImmediate: screen-text",
                    "-xrm", "XTerm*printAttributes: 0", "-xrm", "XTerm.VT100.translations: #override <Key>F12: print-immediate()"};
    kind.sized = kind.unsized;
    kind.runs = {"-e"};
    kind.environment = {{"LC_ALL", "C"}};
    kind.screen = {1024, 768};
    return kind;
}

class NotUtf8XtermTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = missingPrograms(plainXterm()); !missing.empty()) GTEST_SKIP() << missing << " not installed";
        if (libfaketimePath().empty()) GTEST_SKIP() << "libfaketime not installed";
        terminal_ = std::make_unique<RealTerminal>(plainXterm(), true, [](const std::filesystem::path& home) {
            // After the clock: the tab stops as xterm reports them, read within two seconds.
            std::ofstream script(home / "clock.sh");
            script << "printf 'before the clock\\n'\n"
                   << quotedWords(clockCommand(FakedClock{})) << "\n"
                   << "stty -echo -icanon min 0 time 20\n"
                   << "printf '\\033[2$w'\n"
                   << "dd bs=1 count=200 2>/dev/null > tabs.txt\n"
                   << "stty sane\n"
                   << "printf 'after the clock\\n'\n"
                   << "exec sleep 600\n";
            return std::vector<std::string>{"sh", (home / "clock.sh").string()};
        });
    }

    // xterm's copy of its screen, as print-immediate writes it now.
    std::string screenText() const
    {
        const std::filesystem::path& home = terminal_->desktop().home();
        for (const auto& entry : std::filesystem::directory_iterator(home))
            if (entry.path().filename().string().starts_with("screen-text")) std::filesystem::remove(entry.path());
        typeKey("F12");
        std::string text;
        waitUntil([&] {
            for (const auto& entry : std::filesystem::directory_iterator(home))
                if (entry.path().filename().string().starts_with("screen-text")) text = fileText(entry.path());
            return !text.empty();
        }, 5);
        return text;
    }

    // xterm has the keyboard where the pointer is.
    void typeKey(const std::string& key) const
    {
        const std::string command =
            "DISPLAY=" + terminal_->desktop().display() + " xdotool mousemove 300 200 key " + key + " >/dev/null 2>&1";
        (void)std::system(command.c_str());
    }

    std::unique_ptr<RealTerminal> terminal_;
};

std::vector<std::string> linesWithText(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
    }
    return lines;
}

TEST_F(NotUtf8XtermTest, ShowsTheBannerOnOneRowAndLeavesTheScreenAndTabStopsAsTheyWere)
{
    std::string shown;
    const bool running = waitUntil([&] {
        shown = screenText();
        const auto lines = linesWithText(shown);
        return std::find(lines.begin(), lines.end(), banner) != lines.end() && std::regex_search(shown, timeCaption);
    }, boundSeconds);
    EXPECT_TRUE(running) << "no banner whole on one row and no time caption:\n" << shown << terminal_->log();
    terminal_->keepScreenshot("xterm-u8");

    typeKey("x");
    const auto tabs = terminal_->desktop().home() / "tabs.txt";
    std::string reply;
    EXPECT_TRUE(waitUntil([&] { return (reply = fileText(tabs)).ends_with("\x1b\\"); }, boundSeconds)) << "no tab stop report";
    EXPECT_EQ(reply, "\x1bP2$u1/9/17/25/33/41/49/57/65/73/81/89/97\x1b\\");
    std::vector<std::string> after;
    EXPECT_TRUE(waitUntil([&] { return (after = linesWithText(screenText())).size() == 2 && after[1] == "after the clock"; },
                          boundSeconds));
    EXPECT_EQ(after, (std::vector<std::string>{"before the clock", "after the clock"}));
}

}  // namespace
}  // namespace dialclock::testing
