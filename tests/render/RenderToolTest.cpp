/*
 * Runs the built render tool as a separate process and judges it by its exit status and the file
 * it leaves. The PPM is compared pixel by pixel with the expected frame, while for the PNG only
 * the signature is checked. Output goes to a temporary directory made anew in each test.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/ExpectedFrame.h"
#include "support/FrameCompare.h"
#include "support/TemporaryDirectory.h"

namespace dialclock {
namespace {

namespace fs = std::filesystem;

// The line goes through the shell, which splits the arguments at spaces and drops the tool's error
// output. The result is the exit status, or -1 when there was no normal exit.
int run(const std::string& arguments)
{
    const int status = std::system((std::string(DIALCLOCK_RENDER) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, which the callers' checks then turn into a
// failure.
std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(RenderTool, WritesTheFrameOfTheRequestedMomentAsPpm)
{
    const testing::TemporaryDirectory directory("dialclock-render");
    const fs::path out = directory / "frame.ppm";
    ASSERT_EQ(run("--date 2024-01-09 --time 12:34:56.70 --out " + out.string()), 0);
    const std::string ppm = contentOf(out);
    const std::string header = "P6\n640 480\n255\n";
    // 15 header bytes and 921,600 pixel bytes make 921,615. The size must be right before the loop
    // below indexes into the string.
    ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3);
    ASSERT_EQ(ppm.substr(0, header.size()), header);

    LocalTime time{2024, 1, 9, 12, 34, 56, 700'000'000};
    const auto expected = testing::expectedFrame(time);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb rgb = palette[expected->pixel(x, y)];
            // Rows follow each other from the top without padding, three bytes a pixel: pixel (1,
            // 1) starts at 15 + 3 * 641 = 1938.
            const std::size_t at = header.size() + 3 * (std::size_t(y) * 640 + std::size_t(x));
            ASSERT_EQ((Rgb{std::uint8_t(ppm[at]), std::uint8_t(ppm[at + 1]), std::uint8_t(ppm[at + 2])}), rgb) << x << "," << y;
        }
}

TEST(RenderTool, WritesAPngAndRejectsBadArguments)
{
    const testing::TemporaryDirectory directory("dialclock-render");
    const fs::path out = directory / "frame.png";
    ASSERT_EQ(run("--date 2024-01-09 --time 23:59:59.50 --out " + out.string()), 0);
    EXPECT_EQ(contentOf(out).substr(0, 8), "\x89PNG\r\n\x1a\n");

    // Both refused requests name this path, so the one check at the end shows that neither left a
    // file behind.
    const fs::path refused = directory / "refused.png";
    EXPECT_NE(run("--date 2024-13-01 --time 00:00:00.00 --out " + refused.string()), 0);
    EXPECT_NE(run("--date 2024-01-09 --time 00:00:00.00 --font /nonexistent/font --out " + refused.string()), 0);
    EXPECT_NE(run("--date 2024-01-09 --time 00:00:00.00 --out /nonexistent/dir/x.png"), 0);
    EXPECT_FALSE(fs::exists(refused));
}

}  // namespace
}  // namespace dialclock
