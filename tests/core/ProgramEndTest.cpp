/*
 * Checks how the program ends: after a refused font, without a display, and at a key press. Most
 * tests run the whole program on a platform held in memory and look at its status, the text on its
 * console and the state of its display. The order of the steps after a fatal error is checked
 * separately, with a console and a display that write into one CallLog. The exact report text is
 * pinned as well, down to its line ends and its double space.
 */
#include <string>
#include <vector>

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
    // Both halves of the address are four upper-case hex digits with leading zeros kept, so 0x0a0b
    // prints as 0A0B.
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
        // The parts in angle brackets are marks the memory console leaves in its output for
        // discarding keys and for waiting, so their place in the sequence is checked too.
        const std::string prompt = "\r\nHit any key to return to system<pause and discard><key>\r\n";
        EXPECT_EQ(fake.console.output, interactive ? report + prompt : report) << "interactive " << interactive;
        EXPECT_TRUE(fake.display.restored) << "the display is back in its start mode after the report";
        // One frame has been shown by the time the font is refused, and none follows.
        EXPECT_EQ(fake.display.presents, 1);
    }
}

// A console and a display that write every call into one shared log, so that their order shows.
struct CallLog {
    std::vector<std::string> calls;
};

// isInteractive only answers the question and is not logged, so the expected lists hold just the
// calls with an effect.
class LoggingConsole : public Console {
public:
    LoggingConsole(CallLog& log, bool interactive) : log_(log), interactive_(interactive) {}
    void write(std::string_view text) override { log_.calls.push_back("write " + std::string(text)); }
    bool isInteractive() override { return interactive_; }
    void pauseAndDiscardKeys() override { log_.calls.push_back("discard keys"); }
    void waitForKey() override { log_.calls.push_back("wait for key"); }

private:
    // A reference, shared with the display, so the log must outlive both.
    CallLog& log_;
    bool interactive_;
};

// Logs only the return to the start mode; the other calls are accepted and do nothing.
class LoggingDisplay : public Display {
public:
    explicit LoggingDisplay(CallLog& log) : log_(log) {}
    bool enterGraphicsMode(const Screen&) override { return true; }
    void present() override {}
    void idle(std::chrono::nanoseconds) override {}
    void restoreStartMode() override { log_.calls.push_back("restore display"); }

private:
    CallLog& log_;
};

TEST(ProgramEnd, FatalErrorIsReportedAndAnsweredBeforeTheDisplayIsRestored)
{
    const std::string report = "write \r\nPath not found in module ZOBRIK1  at address 1000:00A7\r\n";
    // Keys are discarded after the prompt and before the wait, so one typed earlier cannot answer
    // it. The display comes back last, once the key has been given.
    const std::vector<std::string> interactive = {report, "write \r\nHit any key to return to system", "discard keys",
                                                  "wait for key", "write \r\n", "restore display"};
    const std::vector<std::string> redirected = {report, "restore display"};
    for (const bool isInteractive : {true, false}) {
        CallLog log;
        LoggingConsole console(log, isInteractive);
        LoggingDisplay display(log);
        MemoryPlatform fake;
        // Only the display and the console are replaced by logging ones; the memory platform
        // supplies the rest.
        Platform platform{display, fake.display, fake.clock, console, fake.fontFile};
        reportFatalError(platform, {"Path not found", {0x1000, 0x00A7}});
        EXPECT_EQ(log.calls, isInteractive ? interactive : redirected) << "interactive " << isInteractive;
    }
}

TEST(ProgramEnd, NoDisplayIsReportedAsIllegalFunctionCall)
{
    MemoryPlatform fake;
    fake.display.canShowGraphics = false;
    EXPECT_EQ(runProgram(fake.platform), 1);
    // The offset is 0019 here and 00A7 for the font, so the address tells the two failures apart.
    EXPECT_EQ(fake.console.output, "\r\nIllegal function call in module ZOBRIK1  at address 1000:0019\r\n");
    EXPECT_EQ(fake.display.presents, 0);
    EXPECT_FALSE(fake.display.restored) << "graphics mode was never entered";
    EXPECT_TRUE(fake.fontFile.requestedName.empty()) << "the font is not read without a display";
}

TEST(ProgramEnd, KeyEndsTheClockQuietlyWithStatusZero)
{
    MemoryPlatform fake;
    // On an interactive console a prompt written by mistake would appear in the output and fail
    // the check below.
    fake.console.interactive = true;
    fake.display.pressKeyAfter(std::chrono::seconds(3), "q");
    EXPECT_EQ(runProgram(fake.platform), 0);
    EXPECT_TRUE(fake.display.restored);
    EXPECT_TRUE(fake.console.output.empty()) << "nothing is written at a normal end";
    // A lower bound, as the exact number of frames before the key arrives is not what this test
    // fixes.
    EXPECT_GE(fake.display.presents, 5);
}

}  // namespace
}  // namespace dialclock
