// The real program started with each kind of argument, in an empty directory, with no controlling
// terminal and a desktop named (SDL's dummy driver, which the window refuses). Without arguments it
// looks for a display, loads its window module and, finding none, reports; with any argument it
// must answer and end before that.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int theClocksOwnStatus = -1;  // whatever the clock ends with; never the wrong-argument 2

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::optional<std::string> output;       // all of standard output, when known exactly
    std::vector<std::string> outputHolds;    // otherwise what it must contain
    std::string errors;
    bool looksForDisplay = false;
    bool outputToFullDevice = false;
};

void PrintTo(const ArgumentCase& test, std::ostream* out) { *out << test.name; }

const std::string hint = "Try 'dialclock --help' for more information.\n";

std::string unknown(const std::string& shown) { return "dialclock: unknown argument '" + shown + "'\n" + hint; }

const std::vector<ArgumentCase> argumentCases = {
    {"none", {}, theClocksOwnStatus, std::nullopt, {"Illegal function call"}, "", true},
    {"help", {"--help"}, 0, std::nullopt,
     {"Usage: dialclock [--help | --version]\n", "window", "terminal", "kamenic.fon", "Exit status", "man dialclock"}, ""},
    {"version", {"--version"}, 0, "dialclock " DIALCLOCK_VERSION "\n", {}, ""},
    {"unknown_option", {"--bogus"}, 2, "", {}, unknown("--bogus")},
    {"short_help", {"-h"}, 2, "", {}, unknown("-h")},
    {"help_in_capitals", {"--HELP"}, 2, "", {}, unknown("--HELP")},
    {"help_with_value", {"--help=all"}, 2, "", {}, unknown("--help=all")},
    {"end_of_options", {"--"}, 2, "", {}, unknown("--")},
    {"empty", {""}, 2, "", {}, unknown("")},
    {"word", {"kamenic.fon"}, 2, "", {}, unknown("kamenic.fon")},
    // A newline or an escape sequence in an argument must neither break the line nor reach the terminal.
    {"control_bytes", {"a\nb\x1b[31m\x7f"}, 2, "", {}, unknown("a\\x0ab\\x1b[31m\\x7f")},
    {"unknown_then_help", {"--bogus", "--help"}, 2, "", {}, unknown("--bogus")},
    {"help_then_version", {"--help", "--version"}, 2, "", {},
     "dialclock: '--help' takes nothing after it, got '--version'\n" + hint},
    {"version_then_word", {"--version", "x"}, 2, "", {}, "dialclock: '--version' takes nothing after it, got 'x'\n" + hint},
    {"help_to_full_device", {"--help"}, 1, "", {}, "dialclock: cannot write to standard output: No space left on device\n",
     false, true},
};

struct Outcome {
    int status = -1;  // the exit status; -1 when the program did not exit normally in time
    std::string output;
    std::string errors;
};

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Reads both pipes to their ends, for at most 30 seconds (the program needs a fraction of one);
// false when they were still open then.
bool readUntilClosed(int outputFd, int errorFd, Outcome& run)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd fds[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.errors};
    while ((fds[0].fd >= 0 || fds[1].fd >= 0) && std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds, 2, 1000) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    const bool closed = fds[0].fd < 0 && fds[1].fd < 0;
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    return closed;
}

// The program in a session of its own (so with no controlling terminal), in `directory`, with
// exactly the environment given.
Outcome runProgram(const ArgumentCase& test, const fs::path& directory, std::vector<std::string> environment)
{
    std::vector<std::string> command{DIALCLOCK_BINARY};
    command.insert(command.end(), test.arguments.begin(), test.arguments.end());
    std::vector<char*> argv = pointers(command);
    std::vector<char*> envp = pointers(environment);
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int input = ::open("/dev/null", O_RDONLY);
        const int full = test.outputToFullDevice ? ::open("/dev/full", O_WRONLY) : output[1];
        if (input < 0 || full < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(input, 0);
        ::dup2(full, 1);
        ::dup2(errors[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(errors[1]);
    Outcome run;
    const bool ended = readUntilClosed(output[0], errors[0], run);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (ended && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// The dynamic loader's record of every object it opened, as LD_DEBUG=files writes it.
std::string loaderRecord(const fs::path& folder)
{
    std::string record;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream file(entry.path());
        record.append(std::istreambuf_iterator<char>(file), {});
    }
    return record;
}

class CommandLineTest : public ::testing::TestWithParam<ArgumentCase> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dialclock-arguments-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        fs::create_directory(scratch_ / "cwd");
        fs::create_directory(scratch_ / "loader");
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path scratch_;
};

TEST_P(CommandLineTest, AnswersBeforeChoosingADisplay)
{
    const ArgumentCase& test = GetParam();
    const fs::path directory = scratch_ / "cwd";
    const Outcome run = runProgram(test, directory,
                               {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "SDL_VIDEODRIVER=dummy", "LD_DEBUG=files",
                                "LD_DEBUG_OUTPUT=" + (scratch_ / "loader" / "ld").string(),
                                // SDL keeps a few allocations until exit; they are not this test's business.
                                "ASAN_OPTIONS=detect_leaks=0"});

    if (test.status == theClocksOwnStatus) {
        EXPECT_GE(run.status, 0) << "did not end by itself";
        EXPECT_NE(run.status, 2);
    } else {
        EXPECT_EQ(run.status, test.status);
    }
    if (test.output) {
        EXPECT_EQ(run.output, *test.output);
    }
    for (const std::string& part : test.outputHolds) {
        EXPECT_NE(run.output.find(part), std::string::npos) << "lacks: " << part;
    }
    EXPECT_EQ(run.errors, test.errors);

    const bool loadedWindow = loaderRecord(scratch_ / "loader").find("dialclock-window.so") != std::string::npos;
    EXPECT_EQ(loadedWindow, test.looksForDisplay) << "whether the window module was loaded";
    EXPECT_TRUE(fs::is_empty(directory)) << "left a file in its working directory";
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(argumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// What --help prints fits an 80-column terminal.
TEST(CommandLineHelpTest, FitsEightyColumns)
{
    const ArgumentCase help{"help", {"--help"}, 0, std::nullopt, {}, ""};
    char pattern[] = "/tmp/dialclock-help-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const Outcome run = runProgram(help, pattern, {"PATH=/usr/bin:/bin"});
    fs::remove_all(pattern);
    std::istringstream lines(run.output);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_GT(count, 5);
}

}  // namespace
