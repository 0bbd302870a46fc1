// The real kitty and Konsole under Xvfb enlarge an image placed over more cells than its pixels
// fill, exactly: given a picture of random single pixels the way the clock gives them an enlarged
// picture (its pixels at one a screen pixel, padded with black to whole cells of whole pixels,
// placed over those cells), every screen pixel of those cells must be the picture's pixel under
// it enlarged by nearest neighbour, or black in the padding. The control places the same image over
// one cell column fewer, which the terminal cannot fill with whole pixels: the screen must differ.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "RandomPicture.h"
#include "RealTerminal.h"
#include "ShellCommands.h"

namespace dialclock::testing {
namespace {

constexpr double boundSeconds = 60;  // real time for a terminal to come up and show the picture on a busy machine

// Where the helper placed the picture, from its report.
struct Placement {
    int scale = 0;
    int cellWidth = 0, cellHeight = 0;
    int columns = 0, rows = 0;  // the cells the image is stretched over
    int width() const { return columns * cellWidth; }
    int height() const { return rows * cellHeight; }
};

std::optional<Placement> readPlacement(const std::string& report)
{
    Placement placed;
    int imageWidth = 0, imageHeight = 0;
    if (std::sscanf(report.c_str(), "scale %d cell %d %d image %d %d cells %d %d", &placed.scale, &placed.cellWidth,
                    &placed.cellHeight, &imageWidth, &imageHeight, &placed.columns, &placed.rows) != 7)
        return std::nullopt;
    return placed;
}

// The screen pixels of the placed cells, from `corner`, that are not the picture enlarged
// `scale` times by nearest neighbour (black past its edges); all of them where they reach off
// the screenshot.
long differingScreenPixels(const Screenshot& shot, const PicturePlace& corner, const Screen& picture, const Placement& placed)
{
    const long all = static_cast<long>(placed.width()) * placed.height();
    if (corner.left + placed.width() > shot.width || corner.top + placed.height() > shot.height) return all;
    long differing = 0;
    for (int y = 0; y < placed.height(); ++y)
        for (int x = 0; x < placed.width(); ++x) {
            const int pictureX = x / placed.scale, pictureY = y / placed.scale;
            const bool onPicture = pictureX < Screen::width && pictureY < Screen::height;
            const Rgb expected = palette[onPicture ? picture.pixel(pictureX, pictureY) : ColourIndex{Black}];
            const std::uint8_t* shown = shot.at(corner.left + x, corner.top + y);
            differing += shown[0] != expected.red || shown[1] != expected.green || shown[2] != expected.blue;
        }
    return differing;
}

struct EnlargementCase {
    const TerminalKind* kind;
    int columnsOff;  // cells added to the placement's width: 0, or -1 for the control
};

std::string caseTitle(const EnlargementCase& test)
{
    return test.kind->name + (test.columnsOff == 0 ? "" : "-one-column-short");
}

void PrintTo(const EnlargementCase& test, std::ostream* out) { *out << caseTitle(test); }

std::string caseName(const ::testing::TestParamInfo<EnlargementCase>& info)
{
    std::string name = caseTitle(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// No faked clock here, so not missingPrograms(kind), which wants libfaketime too.
std::string missingTools(const TerminalKind& kind)
{
    std::string missing;
    for (const std::string& program : {kind.needs.front(), std::string("Xvfb"), std::string("import")})
        if (!programInstalled(program)) missing += (missing.empty() ? "" : ", ") + program;
    return missing;
}

// What the screenshots showed: the last placement reported, and the fewest differing pixels.
struct Sight {
    std::string report;
    std::optional<Placement> placed;
    std::optional<long> settledDiffering;  // of a screen that stood still, for the control
    long fewest = -1;
    int shots = 0, shotsWithPicture = 0;
    std::string describe() const
    {
        return std::to_string(shots) + " screenshots, " + std::to_string(shotsWithPicture) + " with the picture, the closest " +
               std::to_string(fewest) + " screen pixels off; the helper's report: \"" + report + "\"";
    }
};

class TerminalEnlargementTest : public ::testing::TestWithParam<EnlargementCase> {};

TEST_P(TerminalEnlargementTest, ShowsThePictureEnlargedByNearestNeighbourOnlyWhenPlacedOverWholePixels)
{
    const EnlargementCase& test = GetParam();
    const TerminalKind& kind = *test.kind;
    if (const std::string missing = missingTools(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    const bool control = test.columnsOff != 0;
    const auto picture = randomPicture();
    const auto started = std::chrono::steady_clock::now();
    std::filesystem::path reportFile;
    RealTerminal terminal(kind, false, [&](const std::filesystem::path& home) {
        reportFile = home / "placed.txt";
        return std::vector<std::string>{"env", "LC_ALL=C.UTF-8", DIALCLOCK_PLACE_ENLARGED_PICTURE,
                                        kind.name.starts_with("kitty") ? "edits" : "patches",
                                        std::to_string(test.columnsOff), reportFile.string()};
    });

    Sight sight;
    std::optional<Screenshot> previous;
    for (const auto deadline = started + std::chrono::duration<double>(boundSeconds); std::chrono::steady_clock::now() < deadline;) {
        const std::string report = fileText(reportFile);
        auto shot = terminal.desktop().screenshot();
        ++sight.shots;
        sight.report = report;
        sight.placed = readPlacement(report);
        const auto corner = shot ? findPicture(*shot, kind.scale, ColourMatch::Exact) : std::nullopt;
        if (!sight.placed || sight.placed->scale != kind.scale || !corner) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            previous.reset();
            continue;
        }
        ++sight.shotsWithPicture;
        const long differing = differingScreenPixels(*shot, *corner, *picture, *sight.placed);
        if (sight.fewest < 0 || differing < sight.fewest) sight.fewest = differing;
        // The report is read before the screenshot, so a screen that stood still shows what it says.
        if (control && previous && previous->rgb == shot->rgb && fileText(reportFile) == report) {
            sight.settledDiffering = differing;
            break;
        }
        if (!control && differing == 0) break;
        previous = std::move(shot);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << caseTitle(test) << ": " << sight.describe() << ", after " << seconds << " s\n";
    if (control ? !sight.settledDiffering || *sight.settledDiffering == 0 : sight.fewest != 0)
        terminal.desktop().saveScreenshot(caseTitle(test) + ".png");
    ASSERT_TRUE(sight.placed) << kind.name << ": the picture was never placed\n" << sight.describe() << "\n" << terminal.log();
    ASSERT_EQ(sight.placed->scale, kind.scale) << kind.name << ": " << sight.describe();
    if (control) {
        ASSERT_TRUE(sight.settledDiffering) << kind.name << ": the screen never stood still with the picture on it\n" << sight.describe();
        EXPECT_GT(*sight.settledDiffering, 0) << kind.name << ": a picture stretched over one column fewer shows as if enlarged exactly\n"
                                              << sight.describe();
    } else {
        EXPECT_EQ(sight.fewest, 0) << kind.name << ": no screenshot shows the picture enlarged exactly\n" << sight.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalEnlargementTest,
                         ::testing::Values(EnlargementCase{&kittyDoubled(), 0}, EnlargementCase{&kittyTripled(), 0},
                                           EnlargementCase{&konsoleEnlarged(2), 0}, EnlargementCase{&konsoleEnlarged(3), 0},
                                           EnlargementCase{&kittyDoubled(), -1}, EnlargementCase{&kittyTripled(), -1},
                                           EnlargementCase{&konsoleEnlarged(2), -1}, EnlargementCase{&konsoleEnlarged(3), -1}),
                         caseName);

}  // namespace
}  // namespace dialclock::testing
