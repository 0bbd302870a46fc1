// The idle wait's set of descriptors answers as ppoll would, whether epoll holds them or, for a
// descriptor epoll refuses (a regular file), ppoll itself does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/terminal/EventWait.h"

namespace dialclock {
namespace {

struct Pipe {
    Pipe()
    {
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    }
    ~Pipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void put() const { [[maybe_unused]] const ssize_t ignored = ::write(ends[1], "x", 1); }
    void take() const
    {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(ends[0], &byte, 1);
    }
    int ends[2] = {-1, -1};
};

constexpr timespec shortWait{0, 10'000'000};

TEST(EventWaitTest, ReportsWhatIsReadyLikePoll)
{
    for (const bool withRegularFile : {false, true}) {
        SCOPED_TRACE(withRegularFile ? "with a regular file: ppoll" : "pipes only: epoll");
        Pipe first, second;
        EventWait events;
        events.set(0, first.ends[0], POLLIN);
        events.set(1, second.ends[0], POLLIN);
        events.set(2, -1, POLLIN);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        if (withRegularFile) events.set(3, fileno(file), POLLIN);

        const int quiet = withRegularFile ? 1 : 0;  // a regular file is always readable
        EXPECT_EQ(events.wait(&shortWait), quiet);
        EXPECT_EQ(events.events(0), 0);

        second.put();
        EXPECT_EQ(events.wait(nullptr), 1 + quiet);
        EXPECT_EQ(events.events(0), 0);
        EXPECT_EQ(events.events(1), POLLIN);
        EXPECT_EQ(events.events(2), 0);

        // The same descriptor, other events; then another descriptor for the same source.
        events.set(1, second.ends[0], 0);
        EXPECT_EQ(events.wait(&shortWait), quiet);
        events.set(1, first.ends[1], POLLOUT);
        EXPECT_EQ(events.wait(&shortWait), 1 + quiet);
        EXPECT_EQ(events.events(1), POLLOUT);

        events.set(1, -1, 0);
        second.take();
        first.put();
        EXPECT_EQ(events.wait(&shortWait), 1 + quiet);
        EXPECT_EQ(events.events(0), POLLIN);
        std::fclose(file);
    }
}

TEST(EventWaitTest, AClosedWriterIsAHangUp)
{
    Pipe pipe;
    EventWait events;
    events.set(0, pipe.ends[0], POLLIN);
    ::close(pipe.ends[1]);
    pipe.ends[1] = -1;
    EXPECT_EQ(events.wait(&shortWait), 1);
    EXPECT_TRUE(events.events(0) & POLLHUP);
}

}  // namespace
}  // namespace dialclock
