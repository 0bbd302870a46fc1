#pragma once

#include <filesystem>

namespace dialclock::fontgen {

struct FontSources {
    std::filesystem::path pcf;       // the source font, a PCF file, gzipped or not
    std::filesystem::path codePage;  // the code-page table
};

// PCF files of an 8 x 16 font are a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t maxPcfBytes = 16 * 1024 * 1024;

// Builds the font image from `sources` and writes it to `out`. Throws a FontGenError on any
// failure, before anything is written or with `out` left as it was.
void makeKamenicFon(const FontSources& sources, const std::filesystem::path& out);

}  // namespace dialclock::fontgen
