// End to end: the real program in each terminal at the window size the terminal picks itself
// (kitty, Konsole, xterm, mlterm, foot in a weston window). Whatever way the picture is shown there,
// the dial must come out round on the screenshot, and the time and date must read back as the
// clock's: from the picture's glyphs where it is shown whole, from the terminal's own text where
// the picture is reduced and the captions are characters over it (kitty through its remote
// control, xterm through its printer, foot through a key that pipes its screen out).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ShellCommands.h"
#include "CaptionReader.h"
#include "DialShape.h"
#include "RealTerminal.h"
#include "screen/Screen.h"
#include "text/FontImage.h"

namespace dialclock::testing {
namespace {

constexpr double boundSeconds = 60;

// The clock stands still at a time whose hands cross neither caption and whose captions hold
// every digit between them.
const FakedClock stillClock{"2019-05-16 08:27:43", 0};
const std::string stillTime = "08:27:43";
const std::string stillDate = "16.05.2019";

std::string describe(const ShownPicture& picture)
{
    const std::string place = " at (" + std::to_string(picture.left) + ", " + std::to_string(picture.top) + ")";
    if (picture.width >= Screen::width)
        return "exact, " + std::to_string(picture.width / Screen::width) + " x" + place;
    return "reduced to " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + place;
}

// How a terminal gives back the text on its screen: the options that open the way, the command
// that runs the clock, and the reading. No reading where the terminal offers none.
struct TextReading {
    std::vector<std::string> options;
    RealTerminal::CommandInHome command;
    std::function<std::string(const RealTerminal&)> screenText;
};

RealTerminal::CommandInHome plainClock() { return [](const std::filesystem::path&) { return clockCommand(stillClock); }; }

TextReading kittyRemoteControl()
{
    const std::string socket = "unix:@dialclock-kitty-" + std::to_string(getpid());
    return {{"-o", "allow_remote_control=yes", "--listen-on", socket}, plainClock(),
            [socket](const RealTerminal&) { return commandOutput("kitty @ --to " + socket + " get-text 2>&1"); }};
}

// The screen's copy in `file` once it holds the bottom row, the banner's; `ask` asks for it again
// every two seconds, bounded.
std::string copyOnceWhole(const std::filesystem::path& file, const std::function<void()>& ask)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto askedAt = std::chrono::steady_clock::now() - std::chrono::seconds(2);
    while ((text = fileText(file)).find("Stiskem") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() - askedAt >= std::chrono::seconds(2)) {
            ask();
            askedAt = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return text;
}

// xterm prints its screen as plain text to its printer command on "CSI i" (media copy), which
// the test writes to the clock's terminal once the picture has settled.
TextReading xtermPrinter()
{
    return {{"-xrm", "XTerm*printerCommand: cat > screen.txt", "-xrm", "XTerm*printAttributes: 0"},
            [](const std::filesystem::path& home) {
                return std::vector<std::string>{"sh", "-c", "tty > '" + (home / "tty.txt").string() + "' && exec" + quotedWords(clockCommand(stillClock))};
            },
            [](const RealTerminal& terminal) {
                const auto home = terminal.desktop().home();
                std::string tty = fileText(home / "tty.txt");
                if (!tty.empty() && tty.back() == '\n') tty.pop_back();
                return copyOnceWhole(home / "screen.txt", [&] {
                    if (const int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY); fd >= 0) {
                        const char printScreen[] = "\x1b[i";
                        (void)!write(fd, printScreen, sizeof printScreen - 1);
                        close(fd);
                    }
                });
            }};
}

// foot pipes its visible text to a command on a key of its own, which the clock never sees; the
// key reaches foot through weston's window on the X screen, under the pointer.
TextReading footPipe()
{
    return {{"-o", "key-bindings.pipe-visible=[sh -c \"cat > screen.txt\"] Control+Shift+F12"}, plainClock(),
            [](const RealTerminal& terminal) {
                return copyOnceWhole(terminal.desktop().home() / "screen.txt", [&] {
                    (void)!std::system(("DISPLAY=" + terminal.desktop().display() +
                                        " xdotool mousemove 512 384 key ctrl+shift+F12 >/dev/null 2>&1")
                                           .c_str());
                });
            }};
}

std::optional<TextReading> textReading(const TerminalKind& kind)
{
    if (kind.name == "kitty") return kittyRemoteControl();
    if (kind.name == "xterm") return xtermPrinter();
    if (kind.name == "foot") return footPipe();
    return std::nullopt;
}

bool nearPalette(const std::uint8_t* rgb, int slack)
{
    return std::any_of(palette.begin(), palette.end(), [rgb, slack](const Rgb& colour) {
        return std::abs(rgb[0] - colour.red) <= slack && std::abs(rgb[1] - colour.green) <= slack &&
               std::abs(rgb[2] - colour.blue) <= slack;
    });
}

bool bannerCyan(const std::uint8_t* rgb) { return rgb[0] < 100 && rgb[1] > 200 && rgb[2] > 200; }

// The colours a reduced picture and the banner below it show, with how many pixels each covers:
// the picture's box, and below it the box of the banner's glyph pixels within the picture's width
// (the cells round the banner are the terminal's black, which is not always the palette's).
std::map<std::array<std::uint8_t, 3>, int> colourCounts(const Screenshot& shot, const ShownPicture& picture)
{
    const int pictureEnd = picture.top + picture.height;
    int bannerEnd = pictureEnd, bannerLeft = picture.left + picture.width, bannerRight = picture.left;
    for (int y = pictureEnd; y < std::min(shot.height, pictureEnd + 60); ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x)
            if (bannerCyan(shot.at(x, y))) {
                bannerEnd = y + 1;
                bannerLeft = std::min(bannerLeft, x);
                bannerRight = std::max(bannerRight, x + 1);
            }
    std::map<std::array<std::uint8_t, 3>, int> counts;
    for (int y = picture.top; y < bannerEnd; ++y) {
        const bool inPicture = y < pictureEnd;
        for (int x = inPicture ? picture.left : bannerLeft; x < (inPicture ? picture.left + picture.width : bannerRight); ++x) {
            const std::uint8_t* rgb = shot.at(x, y);
            ++counts[{rgb[0], rgb[1], rgb[2]}];
        }
    }
    return counts;
}

// Colours off the palette that cover more than a few glyphs' edges would: a cell background
// drawn in the wrong colour covers hundreds of pixels a cell. Glyphs smoothed at their edges
// leave under a hundred pixels of any one colour.
std::string offPaletteAreas(const Screenshot& shot, const ShownPicture& picture, int slack)
{
    constexpr int largestEdge = 150;
    std::string found;
    for (const auto& [rgb, count] : colourCounts(shot, picture))
        if (count > largestEdge && !nearPalette(rgb.data(), slack))
            found += " (" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + ") " +
                     std::to_string(count) + " px;";
    return found;
}

class DefaultSizeTest : public ::testing::TestWithParam<const TerminalKind*> {};

TEST_P(DefaultSizeTest, ShowsARoundDialAndTheTimeAndDate)
{
    TerminalKind kind = *GetParam();
    if (const std::string missing = missingPrograms(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    const std::optional<TextReading> reading = textReading(kind);
    if (reading) kind.unsized.insert(kind.unsized.end(), reading->options.begin(), reading->options.end());
    RealTerminal terminal(kind, true, reading ? reading->command : plainClock());
    const SettledShot settled = settledShot(terminal, boundSeconds);
    const Box& box = settled.dial;
    std::cout << kind.name << ": the dial is " << box.width() << " x " << box.height() << " pixels at (" << box.left << ", "
              << box.top << ")\n";
    terminal.keepScreenshot(kind.name + "-default");
    const auto failed = [&] { terminal.desktop().saveScreenshot(kind.name + "-default.png"); };
    if (!settled.shot) failed();
    ASSERT_TRUE(settled.shot) << kind.name << ": no round dial that stayed, the yellow is " << box.width() << " x "
                              << box.height() << " pixels";

    const auto picture = findShownPicture(*settled.shot);
    if (!picture) failed();
    ASSERT_TRUE(picture) << kind.name << ": no picture of the screen's shape";
    std::cout << kind.name << ": the picture is " << describe(*picture) << '\n';
    if (picture->width >= Screen::width) {
        const CaptionRead time = readCaption(*settled.shot, *picture, projectFont(), timeCaptionCells);
        const CaptionRead date = readCaption(*settled.shot, *picture, projectFont(), dateCaptionCells);
        std::cout << kind.name << ": time " << time.describe() << "\n" << kind.name << ": date " << date.describe() << '\n';
        if (!(time.clear() && time.text == stillTime && date.clear() && date.text == stillDate)) failed();
        EXPECT_TRUE(time.clear()) << kind.name << ": the time caption does not read clearly: " << time.describe();
        EXPECT_EQ(time.text, stillTime) << kind.name;
        EXPECT_TRUE(date.clear()) << kind.name << ": the date caption does not read clearly: " << date.describe();
        EXPECT_EQ(date.text, stillDate) << kind.name;
        return;
    }
    // Reduced: the captions are characters over the picture, on the picture's own colours, and
    // the banner's row below it too.
    const std::string offPalette = offPaletteAreas(*settled.shot, *picture, kind.characterColourSlack);
    if (!offPalette.empty()) failed();
    EXPECT_EQ(offPalette, "") << kind.name << ": colours of no palette entry, as a wrong cell background would show";
    std::string text;
    if (reading) {
        text = reading->screenText(terminal);
        std::cout << kind.name << ": its text has the time " << (text.find(stillTime) != std::string::npos ? "" : "not ")
                  << "and the date " << (text.find(stillDate) != std::string::npos ? "" : "not ") << "as characters\n";
    } else {
        std::cout << kind.name << ": the captions are characters, and this terminal gives no way to read its text back\n";
    }
    if (reading && (text.find(stillTime) == std::string::npos || text.find(stillDate) == std::string::npos)) failed();
    if (reading) {
        EXPECT_NE(text.find(stillTime), std::string::npos) << kind.name << ": no time in\n" << text;
        EXPECT_NE(text.find(stillDate), std::string::npos) << kind.name << ": no date in\n" << text;
    }
}

std::string testName(const ::testing::TestParamInfo<const TerminalKind*>& info) { return info.param->name; }

// xterm draws the half blocks only with the iso10646 "fixed" font of xfonts-base.
INSTANTIATE_TEST_SUITE_P(Terminals, DefaultSizeTest, ::testing::Values(&kitty(), &konsole(), &xtermVt340(), &mlterm(), &foot()),
                         testName);

}  // namespace
}  // namespace dialclock::testing
