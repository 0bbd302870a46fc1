#include <gtest/gtest.h>

#include "clock/Program.h"
#include "clock/ProgramEnd.h"
#include "platform/memory/MemoryPlatform.h"

namespace dialclock {
namespace {

TEST(ProgramEnd, ReportLayoutIsExact)
{
    EXPECT_EQ(fatalErrorReport({"Path/File access error", {0x1000, 0x00A7}}),
              "\r\nPath/File access error in module ZOBRIK1  at address 1000:00A7\r\n");
    EXPECT_EQ(fatalErrorReport({"x", {0xBEEF, 0x0a0b}}), "\r\nx in module ZOBRIK1  at address BEEF:0A0B\r\n");
}

TEST(ProgramEnd, RefusedFontIsReportedWithThePromptOnlyOnAnInteractiveConsole)
{
    for (const bool interactive : {true, false}) {
        MemoryPlatform fake;
        fake.console.interactive = interactive;
        fake.fontFile.refusal = FontFileRefusal::accessError;
        EXPECT_EQ(runProgram(fake.platform), 1) << "a failure is not reported as success";
        const std::string report = "\r\nPath/File access error in module ZOBRIK1  at address 1000:00A7\r\n";
        const std::string prompt = "\r\nHit any key to return to system<pause and discard><key>\r\n";
        EXPECT_EQ(fake.console.output, interactive ? report + prompt : report) << "interactive " << interactive;
        EXPECT_TRUE(fake.display.restored) << "the display is back in its start mode after the report";
        EXPECT_EQ(fake.display.presents, 1);
    }
}

TEST(ProgramEnd, NoDisplayIsReportedAsIllegalFunctionCall)
{
    MemoryPlatform fake;
    fake.display.canShowGraphics = false;
    EXPECT_EQ(runProgram(fake.platform), 1);
    EXPECT_EQ(fake.console.output, "\r\nIllegal function call in module ZOBRIK1  at address 1000:0019\r\n");
    EXPECT_EQ(fake.display.presents, 0);
    EXPECT_FALSE(fake.display.restored) << "graphics mode was never entered";
    EXPECT_TRUE(fake.fontFile.requestedName.empty()) << "the font is not read without a display";
}

TEST(ProgramEnd, KeyEndsTheClockQuietlyWithStatusZero)
{
    MemoryPlatform fake;
    fake.console.interactive = true;
    fake.display.pressKeyAfter(std::chrono::seconds(3), "q");
    EXPECT_EQ(runProgram(fake.platform), 0);
    EXPECT_TRUE(fake.display.restored);
    EXPECT_TRUE(fake.console.output.empty()) << "nothing is written at a normal end";
    EXPECT_GE(fake.display.presents, 5);
}

}  // namespace
}  // namespace dialclock
