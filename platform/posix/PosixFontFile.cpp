#include "platform/posix/PosixFontFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/OwnedDescriptor.h"

namespace dialclock {

FontFileRefusal refusalForOpenError(int error)
{
    switch (error) {
    case ENOENT:   // the current directory was removed
    case ENOTDIR:  // a part of the path is not a directory
        return FontFileRefusal::pathNotFound;
    case EAGAIN:   // a lease or mandatory lock held by another program
    case EBUSY:    // a device in exclusive use elsewhere
    case ETXTBSY:
        return FontFileRefusal::permissionDenied;
    default:
        return FontFileRefusal::accessError;
    }
}

namespace {

int openRetrying(const char* path, int flags)
{
    int fd = -1;
    do fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool isDirectory(int fd)
{
    struct stat info{};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

bool isLink(const char* path)
{
    struct stat info{};
    return ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

// An existing file is opened as it is, through a link too. A missing one is created, empty, with
// 0666 less the umask; O_EXCL makes that creation refuse any link, so a link that points nowhere
// never makes its target somewhere else. A file that another program creates in between is opened.
int openOrCreate(const char* path)
{
    // Non-blocking, so that a FIFO with no writer or a device with no data reads as empty rather
    // than hanging.
    constexpr int reading = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    constexpr int attempts = 3;  // a file made and removed again between the two opens, and again
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int fd = openRetrying(path, reading);
        if (fd >= 0 && isDirectory(fd)) {
            ::close(fd);
            errno = EISDIR;
            return -1;
        }
        if (fd >= 0 || errno != ENOENT) return fd;
        const int created = openRetrying(path, reading | O_CREAT | O_EXCL);
        if (created >= 0 || errno != EEXIST) return created;
        if (isLink(path)) {
            errno = ELOOP;
            return -1;
        }
    }
    return -1;
}

}  // namespace

std::variant<std::vector<std::uint8_t>, FontFileRefusal> PosixFontFile::read(std::string_view name, std::size_t maxBytes)
{
    const std::string path(name);
    const OwnedDescriptor file(openOrCreate(path.c_str()));
    if (!file.valid()) return refusalForOpenError(errno);

    std::vector<std::uint8_t> bytes(maxBytes);
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, maxBytes - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, no data waiting, or an error: keep what was read
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace dialclock
