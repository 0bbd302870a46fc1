// make-kamenic-fon: builds the clock's 4096-byte font image from an 8 x 16 PCF font through a
// code-page table.
#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/MakeKamenicFon.h"

#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view usage =
    "usage: make-kamenic-fon --pcf FONT.pcf.gz --code-page TABLE.txt --out FILE\n"
    "Draws each byte of the code page with the font's glyph for its character, 8 x 16 pixels,\n"
    "and writes the 256 glyphs, 16 bytes each, to FILE.\n";

struct Arguments {
    dialclock::fontgen::FontSources sources;
    std::filesystem::path out;
};

// Reads the arguments as option and value pairs in any order. A repeated option keeps its last
// value, and an unknown one gives an empty result.
std::optional<Arguments> parseArguments(int argc, char** argv)
{
    Arguments arguments;
    // Starts after the program name and needs a value behind each option, so a lone last argument
    // is left unread.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--pcf") arguments.sources.pcf = value;
        else if (option == "--code-page") arguments.sources.codePage = value;
        else if (option == "--out") arguments.out = value;
        else return std::nullopt;
    }
    // The program name plus whole pairs makes argc odd: 7 for the three options. An even count
    // means an option without a value. With no arguments argc is 1, and the empty paths fail the
    // test.
    const bool complete = argc % 2 == 1 && !arguments.sources.pcf.empty() && !arguments.sources.codePage.empty()
                          && !arguments.out.empty();
    if (!complete) return std::nullopt;
    return arguments;
}

}  // namespace

// Exits with 0 on success or help, 1 when the font cannot be made and 2 for wrong arguments.
int main(int argc, char** argv)
{
    // Help is recognised only as the sole argument.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    const auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << usage;
        return 2;
    }
    try {
        dialclock::fontgen::makeKamenicFon(arguments->sources, arguments->out);
    } catch (const dialclock::fontgen::FontGenError& error) {
        std::cerr << "make-kamenic-fon: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
