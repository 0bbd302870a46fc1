/*
 * Runs the font maker on real files, both through makeKamenicFon and through the built command.
 * The fixture gives each test its own scratch folder with a code page file and the bytes of a
 * one-glyph font, and the test writes whatever font files it needs there. The checks cover the
 * 4096-byte result, what is left in the folder after a failure, and the command's exit status and
 * messages. The last test rebuilds the committed font from the installed Terminus font and
 * compares the two glyph by glyph.
 */
#include "PcfFixture.h"
#include "GlyphPicture.h"

#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/FontGenFiles.h"
#include "tools/fontgen/MakeKamenicFon.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dialclock::fontgen {
namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = DIALCLOCK_SOURCE_DIR;
const fs::path terminusBold16 = "/usr/share/fonts/X11/misc/ter-u16b_unicode.pcf.gz";

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when the function returns.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeGzip(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, hence the comparison with the
    // input size.
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    // Closing writes out the remaining compressed data and the gzip trailer; the file is not
    // complete before this.
    ASSERT_EQ(gzclose(file), Z_OK);
}

std::vector<std::uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A scratch folder with a small font whose only glyph, 'A', every byte of its code page shows.
class MakeKamenicFonFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the path needs a writable string, and dir can
        // be set only afterwards.
        std::string pattern = (fs::temp_directory_path() / "dialclock-fontgen-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::string table;
        // Gives 256 lines such as "0xC8 U+0041 LETTER A", one for each byte value.
        for (int byte = 0; byte < 256; ++byte) table += "0x" + hex(byte) + " U+0041 LETTER A\n";
        std::ofstream(dir / "codepage.txt") << table;
        font = makePcf({cellGlyph(U'A', {"", "", "...##...", "..#..#..", "########"})}, PcfLayout{});
    }
    void TearDown() override { fs::remove_all(dir); }

    // Two upper-case digits for a value from 0 to 255: 0xC8 gives digits[12] and digits[8], "C8".
    // A larger value would index past the digits.
    static std::string hex(int byte)
    {
        const char* digits = "0123456789ABCDEF";
        return {digits[byte >> 4], digits[byte & 15]};
    }

    FontSources sources(const fs::path& pcf) const { return {pcf, dir / "codepage.txt"}; }

    fs::path dir;
    std::vector<std::uint8_t> font;
};

TEST_F(MakeKamenicFonFiles, WritesTheImageFromAPlainOrGzippedFont)
{
    writeBytes(dir / "font.pcf", font);
    writeGzip(dir / "font.pcf.gz", font);
    // Both passes write the same out.fon, so the second also shows that an existing output is
    // replaced.
    for (const char* name : {"font.pcf", "font.pcf.gz"}) {
        makeKamenicFon(sources(dir / name), dir / "out.fon");
        const auto image = fileBytes(dir / "out.fon");
        ASSERT_EQ(image.size(), 4096u) << name;
        // Row 4 is the fixture glyph's solid row, and 0xC8 stands for any byte that is not kept
        // blank.
        EXPECT_EQ(cellPicture(image, 0xC8)[4], "########") << name;
        EXPECT_TRUE(isBlankCell(image, 0x20)) << name;
        EXPECT_FALSE(fs::exists(dir / "out.fon.partial")) << name;
    }
}

TEST_F(MakeKamenicFonFiles, LeavesNoOutputBehindOnFailure)
{
    auto lacking = font;
    auto damaged = font;
    // Spoils the first byte of the magic, so the file is refused before its tables are read.
    damaged[0] = 'X';
    // The code page asks for 'A' throughout, and this font holds just 'B'.
    writeBytes(dir / "lacking.pcf", makePcf({cellGlyph(U'B', {})}, PcfLayout{}));
    writeBytes(dir / "damaged.pcf", damaged);
    writeGzip(dir / "cut.pcf.gz", font);
    // A gzip trailer is 8 bytes long, so dropping 12 also takes the last 4 bytes of compressed
    // data.
    fs::resize_file(dir / "cut.pcf.gz", fs::file_size(dir / "cut.pcf.gz") - 12);

    struct Case {
        const char* file;
        std::string message;
    };
    // missing.pcf is not written, which gives the case of an unreadable input. The first message
    // names byte 0x01 because 0x00 is blank and needs no glyph.
    const std::vector<Case> cases = {
        {"lacking.pcf", "the font has no glyph for U+0041 (byte 0x01)"},
        {"damaged.pcf", "the file is not a PCF font"},
        {"cut.pcf.gz", "the compressed data is truncated or damaged"},
        {"missing.pcf", "cannot read"},
    };
    for (const auto& c : cases) {
        try {
            makeKamenicFon(sources(dir / c.file), dir / "out.fon");
            ADD_FAILURE() << c.file << ": accepted";
        } catch (const FontGenError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.file << ": " << error.what();
        }
        // Checked after each case, since the cases share one output path and a leftover would
        // otherwise be blamed on a later one.
        EXPECT_FALSE(fs::exists(dir / "out.fon")) << c.file;
        EXPECT_FALSE(fs::exists(dir / "out.fon.partial")) << c.file;
    }
}

TEST_F(MakeKamenicFonFiles, KeepsAnEarlierOutputWhenItFails)
{
    writeBytes(dir / "lacking.pcf", makePcf({cellGlyph(U'B', {})}, PcfLayout{}));
    // As long as a genuine image, so comparing sizes alone would not tell whether it was replaced;
    // the test compares the bytes.
    const std::vector<std::uint8_t> earlier(4096, 0x5A);
    writeBytes(dir / "out.fon", earlier);
    EXPECT_THROW(makeKamenicFon(sources(dir / "lacking.pcf"), dir / "out.fon"), FontGenError);
    EXPECT_EQ(fileBytes(dir / "out.fon"), earlier);
}

TEST_F(MakeKamenicFonFiles, CommandReportsOnStderrAndExitsNonZero)
{
    writeBytes(dir / "font.pcf", font);
    writeBytes(dir / "lacking.pcf", makePcf({cellGlyph(U'B', {})}, PcfLayout{}));
    struct Case {
        std::string arguments;
        int exitStatus;
        std::string stderrPart;
        bool writes;
    };
    const std::string codePage = " --code-page " + (dir / "codepage.txt").string();
    const std::string out = " --out " + (dir / "out.fon").string();
    // Exit status 0 means written, 1 a font that cannot be used, and 2 a wrong command line: here
    // a missing --out and an unknown --font. The empty text of the first case is found in any
    // output, so that case does not restrict stderr.
    const std::vector<Case> cases = {
        {"--pcf " + (dir / "font.pcf").string() + codePage + out, 0, "", true},
        {"--pcf " + (dir / "lacking.pcf").string() + codePage + out, 1, "make-kamenic-fon: the font has no glyph for U+0041", false},
        {"--pcf " + (dir / "font.pcf").string() + codePage, 2, "usage: make-kamenic-fon", false},
        {"--font " + (dir / "font.pcf").string() + codePage + out, 2, "usage: make-kamenic-fon", false},
    };
    for (const auto& c : cases) {
        // The first case writes the file, and without the removal the later cases would find it
        // and seem to have written it.
        fs::remove(dir / "out.fon");
        const std::string command = std::string(MAKE_KAMENIC_FON) + " " + c.arguments + " 2>" + (dir / "stderr").string();
        const int status = std::system(command.c_str());
        // The exit status has a meaning only if the process ended normally, so this comes before
        // WEXITSTATUS.
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << c.arguments;
        const auto stderrBytes = fileBytes(dir / "stderr");
        const std::string stderrText(stderrBytes.begin(), stderrBytes.end());
        EXPECT_NE(stderrText.find(c.stderrPart), std::string::npos) << c.arguments << ": " << stderrText;
        EXPECT_EQ(fs::exists(dir / "out.fon"), c.writes) << c.arguments;
    }
}

TEST_F(MakeKamenicFonFiles, TerminusBoldGivesTheCommittedFontFile)
{
    // The skip returns from the test, so machines without the font package do not fail here.
    if (!fs::exists(terminusBold16)) GTEST_SKIP() << terminusBold16 << " is missing (Debian package xfonts-terminus)";
    makeKamenicFon({terminusBold16, sourceDir / "data/kamenicky.txt"}, dir / "kamenic.fon");
    const auto made = fileBytes(dir / "kamenic.fon");
    const auto committed = fileBytes(sourceDir / "data/kamenic.fon");
    ASSERT_EQ(made.size(), committed.size());
    // Comparing pictures instead of raw bytes makes a mismatch readable, and the fatal check stops
    // at the first one.
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(cellPicture(made, code), cellPicture(committed, code)) << "first differing glyph: " << code << " (made, committed)";
}

}  // namespace
}  // namespace dialclock::fontgen
