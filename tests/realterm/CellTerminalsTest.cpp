// End to end: the real program in Debian's terminals that show no pixels, under Xvfb, at 80 x 24
// and 200 x 60: VTE (xfce4-terminal), which names itself in its secondary attributes and gets
// sextants; st, which names itself not and gets quadrants; tmux in xterm, which hides the terminal
// outside and gets quadrants. The program's output is recorded by script(1) between the terminal
// and the program (tmux's own copy of its screen stands in for it there): the symbols chosen and
// the texts written as characters. The screenshot shows the dial round, and in st no dark line
// across the cells of one colour.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "ShellCommands.h"
#include "DialShape.h"
#include "RealTerminal.h"

namespace dialclock::testing {
namespace {

constexpr double boundSeconds = 60;
const std::string banner = "Ručičkové hodiny: místní čas a dnešní datum.";
const FakedClock stillClock{"2024-01-09 12:34:50", 0};

// The clock's command as one line for a shell, in a UTF-8 locale.
std::string shellLine() { return "exec env LC_ALL=C.UTF-8" + quotedWords(clockCommand(stillClock)); }

// How many of the text's characters are quadrants (U+2596 to U+259F) and sextants (U+1FB00 to
// U+1FB3B).
struct SymbolCounts {
    int quadrants = 0;
    int sextants = 0;
};

SymbolCounts symbolCounts(const std::string& text)
{
    SymbolCounts counts;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        if (byte(0) == 0xE2 && byte(1) == 0x96 && byte(2) >= 0x96 && byte(2) <= 0x9F) ++counts.quadrants;
        if (i + 3 < text.size() && byte(0) == 0xF0 && byte(1) == 0x9F && byte(2) == 0xAC && byte(3) >= 0x80 && byte(3) <= 0xBB)
            ++counts.sextants;
    }
    return counts;
}

bool dark(const std::uint8_t* rgb) { return rgb[0] < 60 && rgb[1] < 60 && rgb[2] < 60; }

// Rows of the dial's box that are mostly dark: the line a block from a font leaves below it.
int darkRows(const Screenshot& shot, const Box& box)
{
    int rows = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        int count = 0;
        for (int x = box.left; x <= box.right; ++x) count += dark(shot.at(x, y));
        rows += count * 2 > box.width();
    }
    return rows;
}

struct CellTerminal {
    std::string name;
    std::vector<std::string> needs;
    // The terminal's command for a window of `columns` x `rows` cells, up to the command it runs.
    std::function<std::vector<std::string>(int columns, int rows)> terminal;
    bool multiplexed = false;  // the program runs in tmux inside the terminal
    bool sextants = false;     // expected
    bool checkDarkRows = false;
};

const std::vector<CellTerminal>& cellTerminals()
{
    static const std::vector<CellTerminal> all = {
        {"vte",
         {"xfce4-terminal", "dbus-run-session", "script"},
         [](int columns, int rows) {
             return std::vector<std::string>{"dbus-run-session", "--", "xfce4-terminal", "--disable-server", "--hide-menubar",
                                             "--hide-scrollbar", "--geometry",
                                             std::to_string(columns) + "x" + std::to_string(rows) + "+0+0", "-x"};
         },
         false, true, false},
        {"st",
         {"st", "script"},
         [](int columns, int rows) {
             return std::vector<std::string>{"st", "-g", std::to_string(columns) + "x" + std::to_string(rows) + "+0+0", "-e"};
         },
         false, false, true},
        {"tmux",
         {"xterm", "tmux"},
         [](int columns, int rows) {
             return std::vector<std::string>{"xterm", "-geometry", std::to_string(columns) + "x" + std::to_string(rows) + "+0+0", "-e"};
         },
         true, false, false},
    };
    return all;
}

struct CellCase {
    const CellTerminal* terminal;
    int columns, rows;
};

std::string caseName(const ::testing::TestParamInfo<CellCase>& info)
{
    return info.param.terminal->name + std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
}

class CellTerminalsTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellTerminalsTest, ShowTheFinestSymbolsTheyDrawTheTextsAsCharactersAndARoundDial)
{
    const CellCase& c = GetParam();
    const CellTerminal& cells = *c.terminal;
    for (const auto& program : cells.needs)
        if (!programInstalled(program)) GTEST_SKIP() << program << " not installed";
    TerminalKind kind;
    kind.name = cells.name;
    kind.needs = cells.needs;
    if (const std::string missing = missingPrograms(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    kind.sized = cells.terminal(c.columns, c.rows);
    kind.screen = {1800, 1200};
    std::filesystem::path home;
    RealTerminal terminal(kind, false, [&](const std::filesystem::path& folder) {
        home = folder;
        std::ofstream(folder / "clock.sh") << shellLine() << "\n";
        const std::string script = (folder / "clock.sh").string();
        if (cells.multiplexed)
            return std::vector<std::string>{"tmux", "-S", (folder / "tmux.socket").string(), "-f", "/dev/null", "new-session", "sh " + script};
        return std::vector<std::string>{"script", "-fq", "-c", "sh " + script, (folder / "typescript").string()};
    });
    struct TmuxEnd {
        const CellTerminal& cells;
        const std::filesystem::path& home;
        ~TmuxEnd()
        {
            if (cells.multiplexed) commandOutput("tmux -S '" + (home / "tmux.socket").string() + "' kill-server 2>/dev/null");
        }
    } tmuxEnd{cells, home};
    // What the program wrote, or what tmux holds of the pane.
    const auto written = [&] {
        if (cells.multiplexed) return commandOutput("tmux -S '" + (home / "tmux.socket").string() + "' capture-pane -p 2>/dev/null");
        return fileText(home / "typescript");
    };

    const SettledShot settled = settledShot(terminal, boundSeconds);
    terminal.keepScreenshot(cells.name + "-" + std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ASSERT_TRUE(settled.shot) << cells.name << ": no round dial that stayed, the yellow is " << settled.dial.width() << " x "
                              << settled.dial.height() << " pixels\n" << terminal.log();
    const Box& box = settled.dial;
    const double shape = static_cast<double>(box.width()) / box.height();
    std::cout << cells.name << " " << c.columns << " x " << c.rows << ": the dial is " << box.width() << " x " << box.height()
              << " pixels\n";
    // The box counts whole sub-pixels at either edge: within 2 % and one sub-pixel (a sixth of a
    // cell's height at most) of round.
    const double subPixel = 1.0 / std::min(box.width(), box.height()) * (cells.sextants ? 6.0 : 8.0);
    EXPECT_NEAR(shape, 1.0, 0.02 + subPixel) << cells.name;

    const std::string text = written();
    const SymbolCounts symbols = symbolCounts(text);
    if (cells.sextants) {
        EXPECT_GT(symbols.sextants, 0) << cells.name << ": no sextants";
    } else {
        EXPECT_EQ(symbols.sextants, 0) << cells.name << ": sextants where they show as boxes";
        EXPECT_GT(symbols.quadrants, 0) << cells.name << ": no quadrants";
    }
    EXPECT_NE(text.find("12:34:50"), std::string::npos) << cells.name << ": the time is not written as characters";
    EXPECT_NE(text.find("09.01.2024"), std::string::npos) << cells.name << ": the date is not written as characters";
    EXPECT_NE(text.find(banner), std::string::npos) << cells.name << ": the banner is not written as characters";
    if (cells.checkDarkRows) {
        EXPECT_EQ(darkRows(*settled.shot, box), 0) << cells.name << ": dark lines across the dial";
    }
}

std::vector<CellCase> cellCases()
{
    std::vector<CellCase> cases;
    for (const CellTerminal& terminal : cellTerminals())
        for (const auto& [columns, rows] : {std::pair{80, 24}, {200, 60}}) cases.push_back({&terminal, columns, rows});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, CellTerminalsTest, ::testing::ValuesIn(cellCases()), caseName);

}  // namespace
}  // namespace dialclock::testing
