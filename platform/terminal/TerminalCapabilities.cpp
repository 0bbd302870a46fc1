#include "platform/terminal/TerminalCapabilities.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "platform/terminal/AppendNumber.h"

namespace dialclock {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int numberAt(const TerminalReply& reply, std::size_t index)
{
    return index < reply.numbers.size() ? reply.numbers[index] : 0;
}

// The name LC_CTYPE takes from the environment: the first of LC_ALL, LC_CTYPE and LANG set.
std::string localeName()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "C";
}

// The character set of LC_CTYPE as the environment sets it, read without changing the process's
// own locale.
std::string localeCodeset()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    if (std::setlocale(LC_CTYPE, "")) {
        const std::string codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, saved.c_str());
        return codeset;
    }
    // A locale this system lacks still names the set its terminal was given:
    // "language_TERRITORY.CODESET@modifier".
    const std::string name = localeName();
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return "ANSI_X3.4-1968";
    return name.substr(dot + 1, name.find('@', dot) - dot - 1);
}

}  // namespace

TerminalEnvironment TerminalEnvironment::fromProcess()
{
    return {environmentValue("TERM"), environmentValue("COLORTERM"), std::getenv("TMUX") != nullptr,
            std::getenv("STY") != nullptr, localeCodeset()};
}

bool showsTrueColour(const TerminalEnvironment& environment, const TerminalCapabilities& capabilities)
{
    if (environment.mayBeGnuScreen()) return false;
    return environment.hasTrueColour() || environment.namesMlterm() || capabilities.showsTrueColour();
}

void TerminalCapabilities::apply(const TerminalReply& reply)
{
    using Kind = TerminalReply::Kind;
    switch (reply.kind) {
    case Kind::primaryAttributes:
        answered = true;
        // The first number is the terminal class, the rest its attributes; 4 is sixel graphics.
        sixel = std::find(reply.numbers.begin() + std::min<std::ptrdiff_t>(1, std::ssize(reply.numbers)),
                          reply.numbers.end(), 4) != reply.numbers.end();
        break;
    case Kind::kittyGraphics:
        if (reply.text.find("i=" + std::to_string(kittyQueryId)) != std::string::npos &&
            reply.text.find(";OK") != std::string::npos)
            kittyGraphics = true;
        break;
    case Kind::cellSize:
        cellHeight = numberAt(reply, 1);
        cellWidth = numberAt(reply, 2);
        break;
    case Kind::textAreaSize:
        textAreaHeight = numberAt(reply, 1);
        textAreaWidth = numberAt(reply, 2);
        break;
    case Kind::sixelGraphics:
        // Item 2 is the geometry: status 0 means success, then width and height.
        if (numberAt(reply, 0) == 2 && numberAt(reply, 1) == 0) {
            sixelMaxWidth = numberAt(reply, 2);
            sixelMaxHeight = numberAt(reply, 3);
        }
        break;
    case Kind::secondaryAttributes:
        terminalType = numberAt(reply, 0);
        terminalVersion = numberAt(reply, 1);
        break;
    case Kind::terminalName: name = reply.text.substr(2); break;
    case Kind::modeReport:
        // 1 set, 2 reset: the terminal knows the mode; 0 unknown, 3 and 4 permanent.
        if (numberAt(reply, 0) == 2026) synchronizedOutput = numberAt(reply, 1) == 1 || numberAt(reply, 1) == 2;
        break;
    case Kind::other: break;
    }
}

namespace {

// VTE names itself only by the secondary attributes: 65 and its version, 7000 for 0.70.
constexpr int vteType = 65;
constexpr int vteDrawingSextants = 7000;

}  // namespace

CellSymbols drawnCellSymbols(const TerminalEnvironment& environment, const TerminalCapabilities& capabilities)
{
    if (environment.isLinuxConsole()) return CellSymbols::halfBlocks;
    if (environment.insideMultiplexer()) return CellSymbols::quadrants;
    const std::string& name = capabilities.name;
    // These draw the sextants themselves; others (st, xterm, Alacritty) take them from fonts
    // that mostly have none and show boxes.
    if (name.starts_with("kitty(") || name.starts_with("Konsole ") || name.starts_with("foot(")) return CellSymbols::sextants;
    if (capabilities.terminalType == vteType && capabilities.terminalVersion >= vteDrawingSextants) return CellSymbols::sextants;
    return CellSymbols::quadrants;
}

std::string capabilityQueries(const TerminalEnvironment& environment)
{
    std::string queries;
    if (!environment.isLinuxConsole() && !environment.insideMultiplexer()) {
        queries += "\x1b_Gi=";
        appendNumber(queries, kittyQueryId);
        queries += ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    }
    queries += "\x1b[16t"      // cell size in pixels
               "\x1b[14t"      // text area in pixels
               "\x1b[?1;1;0S"  // sixel colour registers
               "\x1b[?2;1;0S"  // sixel geometry
               "\x1b[>0q"      // terminal name and version
               "\x1b[?2026$p";  // synchronized output
    // Secondary attributes: the console needs no name, its symbols are known.
    if (!environment.isLinuxConsole()) queries += "\x1b[>c";
    queries += "\x1b[c";  // primary attributes, answered by every terminal
    return queries;
}

std::string sizeQueries()
{
    return "\x1b[16t"      // cell size in pixels
           "\x1b[14t"      // text area in pixels
           "\x1b[?2;1;0S"  // sixel geometry
           "\x1b[c";
}

}  // namespace dialclock
