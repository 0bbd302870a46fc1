// Prints how clearly the captions read on the screen reduced to each width: the smallest margin,
// in shown pixels, by which the right glyph beats the runner-up, and the pair that comes closest.
// The screen is drawn by the program and reduced by its ReducedPicture; the reading is
// CaptionReader's. Usage: caption_margins [step]
#include <cstdlib>
#include <iostream>

#include "CaptionReader.h"
#include "platform/terminal/ReducedPicture.h"
#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "text/DrawText.h"
#include "text/FontImage.h"

using namespace dialclock;
using namespace dialclock::testing;

int main(int argc, char** argv)
{
    const int step = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const FontImage& font = projectFont();
    const std::string captions[][2] = {{"08:27:43", "16.05.2019"}, {"19:56:30", "27.12.2084"}};
    std::cout << "width\tsmallest margin\tclosest pair\tpixels compared\tall read right\n";
    for (int width = Screen::width; width >= 64; width -= step) {
        int smallest = 1 << 30, compared = 0;
        std::string pair;
        bool right = true;
        for (const auto& caption : captions) {
            Screen screen;
            fillBox(screen, 0, 0, Screen::width - 1, Screen::height - 1, Blue);
            drawCircle(screen, {320, 240}, 200, Yellow);
            drawText(screen, caption[0], font, Yellow, Blue, timeCaptionCells.pixelRow, timeCaptionCells.column);
            drawText(screen, caption[1], font, LightCyan, Blue, dateCaptionCells.pixelRow, dateCaptionCells.column);
            ReducedPicture reduced(width, width * Screen::height / Screen::width);
            reduced.rebuild(screen);
            Screenshot shot{reduced.image().width, reduced.image().height, {}};
            for (const ColourIndex colour : reduced.image().pixels)
                shot.rgb.insert(shot.rgb.end(), {palette[colour].red, palette[colour].green, palette[colour].blue});
            const ShownPicture picture{0, 0, shot.width, shot.height};
            for (int k = 0; k < 2; ++k) {
                const CaptionRead read = readCaption(shot, picture, font, k == 0 ? timeCaptionCells : dateCaptionCells);
                right = right && read.text == caption[k];
                for (const CharacterRead& character : read.characters)
                    if (character.margin() < smallest) {
                        smallest = character.margin();
                        pair = std::string{character.best, '/', character.second};
                        compared = character.compared;
                    }
            }
        }
        std::cout << width << '\t' << smallest << '\t' << pair << '\t' << compared << '\t' << (right ? "yes" : "no") << '\n';
    }
}
