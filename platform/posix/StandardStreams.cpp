/*
 * Fills whichever of the descriptors 0, 1 and 2 are closed, in rising order, so that the lowest
 * free number, which open returns, is normally the very one being filled.
 */
#include "platform/posix/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/OwnedDescriptor.h"

namespace dialclock {

namespace {

bool isClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Opens `path` onto exactly `fd`, the lowest closed descriptor or not.
bool openOnto(int fd, const char* path, int flags)
{
    OwnedDescriptor opened(::open(path, flags | O_NOCTTY));
    if (!opened.valid()) return false;
    if (opened.get() == fd) {
        opened.release();
        return true;
    }
    // Reached when a lower number is still free: if nothing could be opened for 0, the file meant
    // for 1 lands on 0 and is copied up.
    return ::dup2(opened.get(), fd) == fd;
}

}  // namespace

void openClosedStandardStreams()
{
    if (isClosed(STDIN_FILENO) && !openOnto(STDIN_FILENO, "/dev/tty", O_RDONLY)) openOnto(STDIN_FILENO, "/dev/null", O_RDONLY);
    if (isClosed(STDOUT_FILENO) && !openOnto(STDOUT_FILENO, "/dev/tty", O_WRONLY)) openOnto(STDOUT_FILENO, "/dev/null", O_WRONLY);
    if (isClosed(STDERR_FILENO)) openOnto(STDERR_FILENO, "/dev/null", O_WRONLY);
}

}  // namespace dialclock
