#include "platform/posix/PosixFontFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dialclock {

FontFileRefusal refusalForOpenError(int error)
{
    switch (error) {
    case ENOENT:   // the current directory was removed, or a link points into a missing one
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

std::variant<std::vector<std::uint8_t>, FontFileRefusal> PosixFontFile::read(std::string_view name, std::size_t maxBytes)
{
    // Non-blocking, so that a FIFO with no writer or a device with no data reads as empty rather
    // than hanging; O_CREAT leaves a missing file behind, empty, with 0666 less the umask.
    const std::string path(name);
    int fd = -1;
    do fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return refusalForOpenError(errno);

    std::vector<std::uint8_t> bytes(maxBytes);
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = ::read(fd, bytes.data() + filled, maxBytes - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, no data waiting, or an error: keep what was read
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

}  // namespace dialclock
