#pragma once

#include <string>

#include "platform/terminal/CellSymbols.h"
#include "platform/terminal/TerminalInput.h"

namespace dialclock {

// What the process environment says about the terminal.
struct TerminalEnvironment {
    std::string term;       // TERM
    std::string colorTerm;  // COLORTERM
    bool insideTmux = false;  // TMUX is set
    bool insideScreen = false;  // STY is set: GNU screen
    std::string codeset = "UTF-8";  // the character set of the locale's LC_CTYPE

    static TerminalEnvironment fromProcess();
    bool isUsable() const { return !term.empty() && term != "dumb"; }
    bool isLinuxConsole() const { return term == "linux" || term.starts_with("linux-"); }
    bool hasTrueColour() const { return colorTerm == "truecolor" || colorTerm == "24bit"; }
    // mlterm says so in no COLORTERM, and its sixteen colours are its own (its blue is 0, 0, 238):
    // it shows 24-bit colours through its 256-colour table, within 10 of the clock's.
    bool namesMlterm() const { return term.starts_with("mlterm"); }
    // GNU screen, or what cannot be told from it: its TERM without tmux's TMUX, as over ssh.
    bool mayBeGnuScreen() const { return insideScreen || (!insideTmux && term.starts_with("screen")); }
    // tmux gives a pane the cell size of the terminal it is attached to, or 16 x 32 pixels when
    // that terminal told it none: a stand-in that says nothing about the cells.
    bool isStandInCellSize(int cellWidth, int cellHeight) const
    {
        return insideTmux && cellWidth == 16 && cellHeight == 32;
    }
    // tmux and GNU screen show an APC they do not know as a title, which stays after the clock.
    bool insideMultiplexer() const
    {
        return insideTmux || insideScreen || term.starts_with("screen") || term.starts_with("tmux");
    }
};

// What the terminal said about itself in answer to the queries.
struct TerminalCapabilities {
    bool answered = false;  // the primary attributes arrived
    bool kittyGraphics = false;
    bool sixel = false;
    bool synchronizedOutput = false;
    std::string name;  // as XTVERSION gives it
    int terminalType = -1;  // the first number of the secondary attributes, -1 when not given
    int terminalVersion = 0;
    int cellWidth = 0;  // pixels, 0 when unknown
    int cellHeight = 0;
    int textAreaWidth = 0;
    int textAreaHeight = 0;
    int sixelMaxWidth = 0;  // 0 when not reported
    int sixelMaxHeight = 0;

    void apply(const TerminalReply& reply);
    // kitty itself edits a shown image in place; other terminals with its protocol may not.
    bool editsKittyFrames() const { return name.starts_with("kitty"); }
    // xterm shows 24-bit colours exactly, though it says so in no COLORTERM; its sixteen are not
    // the clock's (its blue is 0, 0, 238).
    bool showsTrueColour() const { return name.starts_with("XTerm("); }
    // Sixel pixels that no colour sets keep the pixels of older images beneath them in xterm and
    // foot; mlterm shows its background there instead, so elsewhere every pixel is painted.
    bool keepsPixelsUnderSixels() const { return name.starts_with("XTerm(") || name.starts_with("foot("); }
    // A kitty image placed under the text leaves the characters on its cells shown in Konsole
    // (22.12), so they need not be written again over it; elsewhere they are.
    bool keepsTextOverKittyImages() const { return name.starts_with("Konsole "); }
};

// Whether 24-bit colour reaches the user, or else the ANSI 16 must be used. COLORTERM describes
// the terminal that set it and passes unchanged into GNU screen (4.9), which takes 24-bit SGR for
// other attributes and shows no colour; it is trusted only outside screen. tmux takes 24-bit SGR
// from its panes whatever terminal it is attached to, and turns it into that terminal's nearest
// colour where that terminal has no 24-bit colour.
bool showsTrueColour(const TerminalEnvironment& environment, const TerminalCapabilities& capabilities);

// The finest block symbols the terminal is known to draw in its cells. Under tmux or GNU screen
// the terminal outside is unknown; the Linux console's font has the half blocks only.
CellSymbols drawnCellSymbols(const TerminalEnvironment& environment, const TerminalCapabilities& capabilities);

// The one batch of queries sent on entry, ended by the primary attributes request that every
// terminal answers. No kitty query where an APC would show as text or become a title.
std::string capabilityQueries(const TerminalEnvironment& environment);

// The queries for what a resize can change, ended by the primary attributes request.
std::string sizeQueries();

inline constexpr int kittyQueryId = 31;

}  // namespace dialclock
