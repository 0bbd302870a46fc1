// The real program on a played terminal of each character set: outside UTF-8 it writes no byte
// that the set does not print, so the terminal obeys no C1 control and keeps its tab stops, and the
// banner stands whole on one row in that set's letters or in plain ASCII.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "ClockProcess.h"
#include "support/TemporaryDirectory.h"
#include "TerminalPicture.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

const std::string asciiBanner = "Rucickove hodiny: mistni cas a dnesni datum. Stiskem libovolne klavesy skoncite.";
// By hand from the ISO 8859-2 table: c caron E8, e acute E9, i acute ED, a acute E1, s caron B9.
const std::string latin2Banner = "Ru\xE8i\xE8kov\xE9 hodiny: m\xEDstn\xED \xE8" "as a dne\xB9n\xED datum. Stiskem libovoln\xE9 "
                                 "kl\xE1vesy skon\xE8\xEDte.";

struct LocaleCase {
    const char* name;
    TerminalKind kind;
    PlayedSize size;
    bool latin2;  // else the C locale
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

// A locale of ISO 8859-2 compiled into `folder`, for LOCPATH: CI has none generated. False when
// localedef or the locale's sources are missing.
bool makeLatin2Locale(const std::filesystem::path& folder)
{
    const std::string command = "localedef -i cs_CZ -f ISO-8859-2 '" + (folder / "cs_CZ.ISO-8859-2").string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1 && std::filesystem::exists(folder / "cs_CZ.ISO-8859-2");
}

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, WritesOnlyWhatTheCharacterSetPrints)
{
    const LocaleCase& c = GetParam();
    TemporaryDirectory locales;
    ClockLaunch launch{{DIALCLOCK_BINARY}, DIALCLOCK_DATA_DIR, {"TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY", "COLORTERM"}, {{"TERM", "xterm"}}};
    launch.locale = "C";
    if (c.latin2) {
        if (!makeLatin2Locale(locales.path())) GTEST_SKIP() << "localedef cannot make cs_CZ.ISO-8859-2 (package locales)";
        launch.locale = "cs_CZ.ISO-8859-2";
        launch.set.emplace_back("LOCPATH", locales.path().string());
    }
    const std::string& banner = c.latin2 ? latin2Banner : asciiBanner;
    TerminalPlayer player(c.kind, c.size);
    const pid_t pid = startClockOn(player, launch);
    ASSERT_TRUE(player.waitFor(banner, 10s)) << "no banner in its set";
    ASSERT_TRUE(player.waitFor(".20", 10s)) << "no date caption";  // of this century's years
    player.waitQuiet(100ms);
    const std::string running = player.output();
    player.type("x");
    const int status = waitGone(pid, 5s).status;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    player.waitQuiet(50ms);
    const std::string output = player.output();

    const auto unprintable = std::find_if(output.begin(), output.end(), [&](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value >= 0x80 && (!c.latin2 || value < 0xA0);
    });
    EXPECT_TRUE(unprintable == output.end()) << "byte " << int{static_cast<unsigned char>(*unprintable)} << " written";
    TerminalPicture whole(c.size.columns, c.size.rows, c.size.cellWidth, c.size.cellHeight);
    whole.playNotUtf8();
    whole.feed(output);
    EXPECT_EQ(whole.c1Controls(), 0);
    EXPECT_EQ(whole.tabStops(), TerminalPicture(c.size.columns, c.size.rows, 8, 16).tabStops()) << "tab stops changed";

    TerminalPicture shown(c.size.columns, c.size.rows, c.size.cellWidth, c.size.cellHeight);
    shown.playNotUtf8();
    shown.feed(running);
    std::string lastRow;
    for (int column = 0; column < c.size.columns; ++column) lastRow += shown.cell(column, c.size.rows - 1).glyph;
    const std::size_t at = lastRow.find(banner.substr(0, std::min<std::size_t>(banner.size(), static_cast<std::size_t>(c.size.columns))));
    ASSERT_NE(at, std::string::npos) << "the banner is not whole on the bottom row: " << lastRow;
    EXPECT_EQ(shown.cell(static_cast<int>(at), c.size.rows - 1).foreground, LightCyan);
    // Over kitty's images the text's cells keep the default background, the image's blue below it.
    if (c.kind != TerminalKind::kitty) {
        EXPECT_EQ(shown.cell(static_cast<int>(at), c.size.rows - 1).background, Blue);
    }
}

// Cells at 100 x 30; a kitty picture reduced to fit 80 x 24, its text as characters over it; the
// same in ISO 8859-2, and sixel there too.
INSTANTIATE_TEST_SUITE_P(Sets, LocaleTest,
                         ::testing::Values(LocaleCase{"cellsInC", TerminalKind::plain, {100, 30, 8, 16}, false},
                                           LocaleCase{"reducedKittyInC", TerminalKind::kitty, {80, 24, 8, 16}, false},
                                           LocaleCase{"cellsInLatin2", TerminalKind::plain, {100, 30, 8, 16}, true},
                                           LocaleCase{"reducedSixelInLatin2", TerminalKind::sixel, {80, 24, 8, 16}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialclock::testing
