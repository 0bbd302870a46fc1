/*
 * Turns a screen into text and back, and compares two screens pixel by pixel. Both text directions
 * share one symbol table, so frameFromText reads what frameAsText wrote back to the same colour
 * indexes. framesEqual writes picture files only when the screens differ.
 */
#include "support/FrameCompare.h"

#include <fstream>

#include "tools/render/FrameImage.h"
#include <sstream>

namespace dialclock::testing {

namespace {

constexpr char pixelSymbols[] = "#.23456789ACRDYF";  // index 1 '.', 11 'C', 12 'R', 14 'Y'

// Gives -1 for a character outside the table. 'B' and 'E' are such characters, since index 11 is
// written 'C' and 14 'Y'.
int indexOfSymbol(char symbol)
{
    for (int i = 0; i < 16; ++i)
        if (pixelSymbols[i] == symbol) return i;
    return -1;
}

}  // namespace

std::string frameAsText(const Screen& screen)
{
    std::string text;
    text.reserve((Screen::width + 1) * Screen::height);
    for (int y = 0; y < Screen::height; ++y) {
        for (int x = 0; x < Screen::width; ++x) text += pixelSymbols[screen.pixel(x, y) & 15];
        text += '\n';
    }
    return text;
}

// Each row must be exactly Screen::width characters long; text after the last row is ignored. When
// it returns false, the pixels read up to then have already been changed in screen.
bool frameFromText(const std::string& text, Screen& screen)
{
    std::istringstream lines(text);
    std::string line;
    for (int y = 0; y < Screen::height; ++y) {
        if (!std::getline(lines, line) || line.size() != Screen::width) return false;
        for (int x = 0; x < Screen::width; ++x) {
            const int index = indexOfSymbol(line[static_cast<std::size_t>(x)]);
            if (index < 0) return false;
            screen.setPixel(x, y, static_cast<ColourIndex>(index));
        }
    }
    return true;
}

::testing::AssertionResult framesEqual(const Screen& expected, const Screen& actual, const std::string& name)
{
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    // differing goes up for each unequal pixel, but only the first one, row by row, sets firstX
    // and firstY.
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    writePpm(expected, name + ".expected.ppm");
    writePpm(actual, name + ".actual.ppm");
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ; the first at (" << firstX << ", " << firstY << ") is "
           << int{actual.pixel(firstX, firstY)} << ", expected " << int{expected.pixel(firstX, firstY)}
           << " (pictures written as " << name << ".expected.ppm and .actual.ppm)";
}

std::filesystem::path sourcePath(const std::string& relative) { return std::filesystem::path(DIALCLOCK_SOURCE_DIR) / relative; }

}  // namespace dialclock::testing
