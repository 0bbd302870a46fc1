/*
 * Runs the font file reader against real files, links, a pipe and devices, and checks the bytes or
 * the refusal it returns. The fixture moves the process into a new temporary directory, so the
 * fixed name kamenic.fon can be given a different nature by each case. The errno mapping is tested
 * apart, as a plain function that needs no files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/dialclock-font-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        previous = fs::current_path();
        fs::current_path(directory);
    }
    void TearDown() override
    {
        // The process leaves the directory before it is deleted, and later tests start from where
        // this one did.
        fs::current_path(previous);
        fs::remove_all(directory);
    }

    // Byte i holds i * 7 modulo 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ, which
    // shows up a read that starts at the wrong offset.
    static void writeFile(const std::string& name, std::size_t size)
    {
        std::ofstream file(name, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) file.put(static_cast<char>(i * 7));
    }

    std::variant<std::vector<std::uint8_t>, FontFileRefusal> read() { return PosixFontFile().read("kamenic.fon", 4096); }

    fs::path directory;
    fs::path previous;
};

TEST_F(PosixFontFileTest, MissingFileIsCreatedEmptyWithOrdinaryPermissions)
{
    // The umask belongs to the whole process; it is put back before the first ASSERT, which could
    // leave the test early.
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
    // Below, at and above the limit: the 5000-byte file must come back as its first 4096 bytes.
    for (const std::size_t size : {std::size_t{100}, std::size_t{4096}, std::size_t{5000}}) {
        writeFile("kamenic.fon", size);
        const auto result = read();
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
        const auto& bytes = std::get<0>(result);
        ASSERT_EQ(bytes.size(), std::min<std::size_t>(size, 4096)) << size;
        for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i * 7)) << i;
    }
}

// None of these depends on permission bits, which root bypasses.
TEST_F(PosixFontFileTest, RefusalsThatHoldEvenForRoot)
{
    fs::create_directory("kamenic.fon");
    EXPECT_EQ(std::get<FontFileRefusal>(read()), FontFileRefusal::accessError) << "a directory of that name";
    fs::remove("kamenic.fon");

    // A plain missing name would be created, as the first test shows; here creation fails because
    // the link's target directory does not exist.
    fs::create_symlink("missing-directory/kamenic.fon", "kamenic.fon");
    EXPECT_EQ(std::get<FontFileRefusal>(read()), FontFileRefusal::pathNotFound) << "a link into a missing directory";
    fs::remove("kamenic.fon");

    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(directory / "gone");
    EXPECT_EQ(std::get<FontFileRefusal>(read()), FontFileRefusal::pathNotFound) << "the current directory was removed";
}

TEST_F(PosixFontFileTest, FifoWithNoWriterReadsAsEmptyWithoutHanging)
{
    // A blocking open of a pipe for reading waits for a writer, so a reader that opened it that
    // way would hang here.
    ASSERT_EQ(mkfifo("kamenic.fon", 0644), 0);
    const auto result = read();
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
    EXPECT_TRUE(std::get<0>(result).empty());
}

TEST_F(PosixFontFileTest, DevicesLoadWhatTheyGiveWithoutHanging)
{
    // /dev/zero never ends, so only the 4096-byte limit stops that read; /dev/null is at its end
    // at once.
    const std::vector<std::pair<std::string, std::size_t>> devices = {{"/dev/null", 0}, {"/dev/zero", 4096}, {"/dev/ptmx", 0}};
    for (const auto& [device, size] : devices) {
        fs::create_symlink(device, "kamenic.fon");
        const auto result = read();
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result)) << device;
        EXPECT_EQ(std::get<0>(result).size(), size) << device;
        fs::remove("kamenic.fon");
    }
}

TEST(FontFileRefusal, ErrnoMapping)
{
    const std::vector<std::pair<int, FontFileRefusal>> cases = {
        {ENOENT, FontFileRefusal::pathNotFound},      {ENOTDIR, FontFileRefusal::pathNotFound},
        {EAGAIN, FontFileRefusal::permissionDenied},  {EBUSY, FontFileRefusal::permissionDenied},
        {ETXTBSY, FontFileRefusal::permissionDenied}, {EACCES, FontFileRefusal::accessError},
        {EPERM, FontFileRefusal::accessError},        {EISDIR, FontFileRefusal::accessError},
        {EROFS, FontFileRefusal::accessError},        {ENOSPC, FontFileRefusal::accessError},
        {ELOOP, FontFileRefusal::accessError},        {EIO, FontFileRefusal::accessError}};
    for (const auto& [error, refusal] : cases) EXPECT_EQ(refusalForOpenError(error), refusal) << "errno " << error;
}

}  // namespace
}  // namespace dialclock
