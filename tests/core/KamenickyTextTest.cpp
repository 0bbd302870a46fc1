/*
 * Checks the encoder on one compile-time phrase and the code page table against a text file that
 * lists every byte.
 */
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/FrameCompare.h"
#include "text/KamenickyCodePage.h"
#include "text/KamenickyText.h"

namespace dialclock {
namespace {

TEST(KamenickyText, EncodesUpperHalfLettersAtCompileTime)
{
    constexpr auto bytes = encodeKamenicky<6>(u8"Čas ží");
    // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
    // and the a of "as" is one.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("\x80" "as \x91\xA1"));
}

TEST(KamenickyText, CodePageTableMatchesTheDataFile)
{
    std::ifstream file(testing::sourcePath("data/kamenicky.txt"));
    ASSERT_TRUE(file) << "data/kamenicky.txt";
    std::string line;
    int rows = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string byte, codePoint;
        fields >> byte >> codePoint;
        const auto index = std::stoul(byte, nullptr, 16);
        // substr(2) drops the two characters before the code point's hex digits.
        EXPECT_EQ(kamenickyCodePoints[index], char32_t(std::stoul(codePoint.substr(2), nullptr, 16))) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 256);
}

}  // namespace
}  // namespace dialclock
