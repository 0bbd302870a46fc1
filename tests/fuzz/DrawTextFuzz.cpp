// drawText with a font file of any length from 0 to 5000 bytes, read the way start-up reads it,
// and any text at any row and column a 16-bit caller can pass. Cells off the screen are dropped;
// nothing may be read past the font image.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "clock/StartUp.h"
#include "platform/memory/MemoryDisplay.h"
#include "text/DrawText.h"

using namespace dialclock;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) return 0;
    const auto read16 = [&](std::size_t at) { return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8); };
    const std::size_t fontLength = read16(0) % 5001;
    const auto row = static_cast<std::int16_t>(read16(2));
    const auto column = static_cast<std::int16_t>(read16(4));
    const ColourIndex foreground = data[6] & 15;
    const ColourIndex background = data[7] & 15;
    data += 8;
    size -= 8;

    // The font's bytes repeat what is left of the input, so short inputs still make long fonts.
    MemoryFontFile fontFile;
    fontFile.content.resize(fontLength);
    for (std::size_t i = 0; i < fontLength && size > 0; ++i) fontFile.content[i] = data[i % size];
    const FontImage font = loadFont(fontFile);

    static Screen screen;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    drawText(screen, text, font, foreground, background, row, column);
    screen.clearDamage();
    return 0;
}
