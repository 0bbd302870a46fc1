/*
 * Checks how a PosixFontFile read of at most 4096 bytes treats whatever stands under the font's
 * name: nothing, a file, a link, a directory, a FIFO, a device, a leased or an unreadable file.
 * The fixture changes the process's current directory, so the relative name in its read helper
 * always means the test's own entry. The outcome is a variant, either the bytes or a refusal, and
 * the tests check which one came as well as its content. Cases needing another process fork one,
 * and report back through a pipe or an exit status.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/PosixFontFile.h"

namespace dialclock {
namespace {

namespace fs = std::filesystem;

// Runs each case in a fresh directory of its own, made current for the test.
class PosixFontFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a modifiable
        // string.
        std::string pattern = (fs::temp_directory_path() / "dialclock-font-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        previous = fs::current_path();
        fs::current_path(directory);
    }
    void TearDown() override
    {
        // Going back comes first, so the process isn't left in a deleted directory; the saved path
        // also works after a test has removed its own current directory.
        fs::current_path(previous);
        fs::remove_all(directory);
    }

    static void writeFile(const std::string& name, std::size_t size)
    {
        std::ofstream file(name, std::ios::binary);
        // Byte i holds i * 7 modulo 256, so byte 37 is 259 - 256 = 3. As 7 is odd, the pattern
        // repeats only after 256 bytes, and a read starting a few bytes off shows up.
        for (std::size_t i = 0; i < size; ++i) file.put(static_cast<char>(i * 7));
    }

    // Inside the tests this name hides the system call, which is why the pipe code below spells
    // out ::read.
    std::variant<std::vector<std::uint8_t>, FontFileRefusal> read() { return PosixFontFile().read("kamenic.fon", 4096); }

    fs::path directory;
    fs::path previous;
};

TEST_F(PosixFontFileTest, MissingFileIsCreatedEmptyWithOrdinaryPermissions)
{
    // The mask belongs to the whole process, so it is put back before any assertion can leave the
    // test. With 022, 0666 becomes 0644.
    const mode_t mask = umask(022);
    const auto result = read();
    umask(mask);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
    EXPECT_TRUE(std::get<0>(result).empty());
    struct stat info{};
    ASSERT_EQ(stat("kamenic.fon", &info), 0) << "the empty file stays behind";
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "0666 less the umask";
}

TEST_F(PosixFontFileTest, ReadsAtMost4096BytesFromTheStart)
{
    // One size below the limit, one exactly at it and one beyond, where 5000 bytes must come back
    // as the first 4096.
    for (const std::size_t size : {std::size_t{100}, std::size_t{4096}, std::size_t{5000}}) {
        writeFile("kamenic.fon", size);
        const auto result = read();
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
        const auto& bytes = std::get<0>(result);
        ASSERT_EQ(bytes.size(), std::min<std::size_t>(size, 4096)) << size;
        for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i * 7)) << i;
    }
}

TEST_F(PosixFontFileTest, RefusalsThatHoldEvenForRoot)
{
    fs::create_directory("kamenic.fon");
    EXPECT_EQ(std::get<FontFileRefusal>(read()), FontFileRefusal::accessError) << "a directory of that name";
    fs::remove("kamenic.fon");

    fs::create_symlink("missing-directory/kamenic.fon", "kamenic.fon");
    EXPECT_EQ(std::get<FontFileRefusal>(read()), FontFileRefusal::accessError) << "a link into a missing directory";
    fs::remove("kamenic.fon");

    fs::create_directory("gone");
    fs::current_path("gone");
    // The path is absolute because the process now stands inside the directory being removed.
    fs::remove(directory / "gone");
    EXPECT_EQ(std::get<FontFileRefusal>(read()), FontFileRefusal::pathNotFound) << "the current directory was removed";
}

// A link whose target is missing is refused, and neither its target nor anything else is made:
// creating the font follows no link, wherever it points.
TEST_F(PosixFontFileTest, DanglingLinkIsRefusedAndMakesNothing)
{
    fs::create_directory("elsewhere");
    // In turn: a relative target, an absolute one, a link to itself, and a target whose parent
    // directory is missing.
    const std::vector<std::string> targets = {"elsewhere/font", (directory / "elsewhere" / "absolute").string(),
                                              "kamenic.fon", "elsewhere/missing-directory/font"};
    for (const std::string& target : targets) {
        fs::create_symlink(target, "kamenic.fon");
        const auto result = read();
        ASSERT_TRUE(std::holds_alternative<FontFileRefusal>(result)) << target << ": the link was followed";
        EXPECT_EQ(std::get<FontFileRefusal>(result), FontFileRefusal::accessError) << target;
        EXPECT_TRUE(fs::is_empty("elsewhere")) << target << ": something was made where the link points";
        EXPECT_TRUE(fs::is_symlink("kamenic.fon")) << target << ": the link was changed";
        fs::remove("kamenic.fon");
    }
}

TEST_F(PosixFontFileTest, LinkToAnExistingFontIsReadAndLeftAsItIs)
{
    // Longer than the limit, so the size check below would notice a file cut down to what was
    // read.
    writeFile("real.fon", 5000);
    const auto before = fs::last_write_time("real.fon");
    fs::create_symlink("real.fon", "kamenic.fon");
    const auto result = read();
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
    EXPECT_EQ(std::get<0>(result).size(), 4096u);
    EXPECT_EQ(fs::file_size("real.fon"), 5000u);
    EXPECT_EQ(fs::last_write_time("real.fon"), before);
}

TEST_F(PosixFontFileTest, FifoWithNoWriterReadsAsEmptyWithoutHanging)
{
    // A blocking read-only open of a FIFO waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo("kamenic.fon", 0644), 0);
    const auto result = read();
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
    EXPECT_TRUE(std::get<0>(result).empty());
}

TEST_F(PosixFontFileTest, DevicesLoadWhatTheyGiveWithoutHanging)
{
    // The null device ends at once, the zero device never ends and is stopped only by the limit,
    // and a fresh pseudo-terminal master has nothing to give, so a blocking read would wait.
    const std::vector<std::pair<std::string, std::size_t>> devices = {{"/dev/null", 0}, {"/dev/zero", 4096}, {"/dev/ptmx", 0}};
    for (const auto& [device, size] : devices) {
        fs::create_symlink(device, "kamenic.fon");
        const auto result = read();
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result)) << device;
        EXPECT_EQ(std::get<0>(result).size(), size) << device;
        fs::remove("kamenic.fon");
    }
}

// Runs `body` in a forked child and gives its exit status; the child must end with _exit.
template <typename Body>
int inChild(Body body)
{
    const pid_t child = fork();
    // Returning instead would let the child carry on as a second test run and remove the directory
    // its parent still uses.
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by signal 9 gives 137, which can't be mistaken for the small codes the body
    // returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int skipped = 77;

TEST_F(PosixFontFileTest, LeaseHeldByAnotherProcessIsPermissionDenied)
{
    writeFile("kamenic.fon", 100);
    // The holder answers with one byte on the first pipe; the second carries no data, and closing
    // its write end is the signal to let go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // Holds a write lease until told to let go; the break notice it gets is ignored.
        signal(SIGIO, SIG_IGN);
        // While the holder kept its own copy of the write end, its read below would never see end
        // of file.
        close(release[1]);
        const int fd = open("kamenic.fon", O_RDONLY);
        const char held = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        _exit(0);
    }
    char held = 'n';
    // Waits for the holder's answer, so the lease is already in place when the font is read.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    const auto result = held == 'y' ? read() : std::variant<std::vector<std::uint8_t>, FontFileRefusal>{};
    // Must precede waitpid: the holder exits only once this end is closed. Skips and assertions
    // come after, so they can't leave it behind.
    close(release[1]);
    waitpid(holder, nullptr, 0);
    for (const int fd : {ready[0], ready[1], release[0]}) close(fd);
    if (held != 'y') GTEST_SKIP() << "this file system gives no leases";
    ASSERT_TRUE(std::holds_alternative<FontFileRefusal>(result)) << "the file was read despite the lease";
    EXPECT_EQ(std::get<FontFileRefusal>(result), FontFileRefusal::permissionDenied);
}

TEST_F(PosixFontFileTest, UnreadableFileIsAnAccessErrorForAnOrdinaryUser)
{
    writeFile("kamenic.fon", 100);
    ASSERT_EQ(chmod("kamenic.fon", 0), 0);
    // mkdtemp gives the directory to its owner alone; without search permission for others, the
    // refusal would come from the directory and not from the file's mode.
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    // Giving up root can't be undone, so it happens in a child. Groups go before the user, since
    // changing them needs the privilege that setuid drops.
    const int status = inChild([] {
        // Root reads any file; give the reading up to nobody first.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return skipped;
        const auto result = PosixFontFile().read("kamenic.fon", 4096);
        if (!std::holds_alternative<FontFileRefusal>(result)) return 1;
        return std::get<FontFileRefusal>(result) == FontFileRefusal::accessError ? 0 : 2;
    });
    if (status == skipped) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_NE(status, 1) << "the file was read";
    EXPECT_EQ(status, 0) << "refused with another reason than an access error";
}

}  // namespace
}  // namespace dialclock
