/*
 * Runs the steps in order, finishing the whole image in memory before the output path is touched.
 */
#include "tools/fontgen/MakeKamenicFon.h"

#include "tools/fontgen/CodePageTable.h"
#include "tools/fontgen/FontGenFiles.h"
#include "tools/fontgen/KamenicImage.h"
#include "tools/fontgen/PcfFont.h"

namespace dialclock::fontgen {

void makeKamenicFon(const FontSources& sources, const std::filesystem::path& out)
{
    // The file's bytes are a temporary that ends with this statement; PcfFont keeps its own
    // copies.
    const PcfFont font(readGzipFile(sources.pcf, maxPcfBytes));
    const CodePageTable codePage = parseCodePageTable(readTextFile(sources.codePage));
    writeFileReplacing(out, buildKamenicImage(font, codePage));
}

}  // namespace dialclock::fontgen
