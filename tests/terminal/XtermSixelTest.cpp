// End to end: the real program in xterm's VT340 emulation under Xvfb, with the clock frozen by
// faketime (frozen at 12:34:56.00), and a screenshot compared with the frame it must show.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/ExpectedFrame.h"
#include "support/FrameCompare.h"
#include "support/TemporaryDirectory.h"

namespace dialclock::testing {
namespace {

bool have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

bool readPpm(const std::filesystem::path& path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> picture.width >> picture.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return false;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return static_cast<bool>(in);
}

int nearestIndex(const std::uint8_t* rgb)
{
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int dr = rgb[0] - palette[i].red, dg = rgb[1] - palette[i].green, db = rgb[2] - palette[i].blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

bool withinOne(const std::uint8_t* rgb, Rgb expected)
{
    return std::abs(rgb[0] - expected.red) <= 1 && std::abs(rgb[1] - expected.green) <= 1 && std::abs(rgb[2] - expected.blue) <= 1;
}

// The screenshot holds the frame of 12:34:56.00, each pixel within one of its colour.
::testing::AssertionResult showsTheFrame(const Picture& picture)
{
    // The picture's top-left pixel is blue: the first blue pixel row by row.
    int left = -1, top = -1;
    for (int y = 0; y < picture.height && top < 0; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (withinOne(picture.at(x, y), palette[Blue])) {
                left = x;
                top = y;
                break;
            }
    if (top < 0) return ::testing::AssertionFailure() << "no picture in the screenshot";
    if (left + Screen::width > picture.width || top + Screen::height > picture.height)
        return ::testing::AssertionFailure() << "the picture at " << left << "," << top << " does not fit the screenshot";

    const std::unique_ptr<Screen> expected = expectedFrame(LocalTime{2024, 1, 9, 12, 34, 56, 0});
    Screen shown;
    int offColour = 0;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) {
            const std::uint8_t* rgb = picture.at(left + x, top + y);
            shown.setPixel(x, y, static_cast<ColourIndex>(nearestIndex(rgb)));
            offColour += !withinOne(rgb, palette[expected->pixel(x, y)]);
        }
    ::testing::AssertionResult same = framesEqual(*expected, shown, "xterm-vt340");
    if (!same) return same;
    if (offColour != 0) return ::testing::AssertionFailure() << offColour << " pixels more than 1 off in a channel";
    return ::testing::AssertionSuccess();
}

TEST(XtermSixelTest, TheScreenshotShowsTheFrame)
{
    for (const char* program : {"xvfb-run", "Xvfb", "xterm", "import", "faketime"})
        if (!have(program)) GTEST_SKIP() << program << " is not installed";
    const TemporaryDirectory directory("dialclock-xterm");
    const std::filesystem::path shot = directory / "screen.ppm";
    const std::filesystem::path enough = directory / "enough";
    // A screenshot a second until the test has seen the frame or a minute has passed; each is
    // written aside and renamed, so the test never reads half of one. A sanitized program wants
    // its runtime loaded first; faketime's library comes before it.
    const std::string command =
        "cd '" DIALCLOCK_DATA_DIR "' && TZ=UTC xvfb-run -a -s '-screen 0 1280x1024x24' sh -c \""
        "xterm -ti vt340 -geometry 120x45+0+0 -e env -u DISPLAY ASAN_OPTIONS=verify_asan_link_order=0 faketime -f '2024-01-09 12:34:56' '" DIALCLOCK_BINARY "' & "
        "for i in \\$(seq 60); do sleep 1; [ -e '" + enough.string() + "' ] && break; "
        "import -window root -depth 8 'ppm:" + shot.string() + ".next' && mv '" + shot.string() + ".next' '" + shot.string() + "'; done; "
        "kill \\$! \" >/dev/null 2>&1";
    int status = -1;
    std::thread screenshots([&] { status = std::system(command.c_str()); });
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "no screenshot";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(70);
    std::filesystem::file_time_type lastRead{};
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::error_code missing;
        const auto written = std::filesystem::last_write_time(shot, missing);
        if (missing || written == lastRead) continue;
        lastRead = written;
        Picture picture;
        if (readPpm(shot, picture)) shown = showsTheFrame(picture);
    }
    std::ofstream{enough};
    screenshots.join();
    EXPECT_EQ(status, 0) << command;
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace dialclock::testing
