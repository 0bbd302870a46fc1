#include "platform/posix/PosixTimeSource.h"

#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dialclock {

namespace {

// The file the C library reads the local zone from: /etc/localtime without TZ, else the file TZ
// names, absolute or under the zone folder; empty for a rule such as "CET-1".
std::string zoneFilePath()
{
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) return "/etc/localtime";
    std::string name = *tz == ':' ? tz + 1 : tz;
    if (name.empty()) return {};
    if (name.front() == '/') return name;
    const char* folder = std::getenv("TZDIR");
    const std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + '/' + name;
    struct stat file{};
    return stat(path.c_str(), &file) == 0 ? path : std::string{};
}

// The C library reads the zone again only when TZ changes, or, without TZ, when /etc/localtime
// has another inode or modification second; a zone rule in between makes it read the file anew.
void readZoneAgain()
{
    const char* tz = std::getenv("TZ");
    const std::string kept = tz != nullptr ? tz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    if (tz != nullptr) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What replacing, rewriting or removing a file in a watched folder, or the watched file itself, reports.
constexpr std::uint32_t folderChanges = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t fileChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

PosixTimeSource::ZoneFile PosixTimeSource::lookAtZoneFile() const
{
    struct stat file{};
    if (zonePath_.empty() || stat(zonePath_.c_str(), &file) != 0) return {};
    return {file.st_dev, file.st_ino, file.st_size, file.st_mtim.tv_sec, file.st_mtim.tv_nsec};
}

PosixTimeSource::PosixTimeSource() : zonePath_(zoneFilePath())
{
    if (!zonePath_.empty()) {
        zoneWatch_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        // The folder catches the file replaced or made anew; without a watch on it, none helps.
        if (zoneWatch_.valid() && inotify_add_watch(zoneWatch_.get(), folderOf(zonePath_).c_str(), folderChanges) < 0) zoneWatch_.reset();
        watchZoneFile();
    }
    zone_ = lookAtZoneFile();
    tzset();
}

PosixTimeSource::~PosixTimeSource() = default;

// The file the zone path leads to, through any links, and the folder that holds it: a link
// such as /etc/localtime may stay while the file it names is replaced.
void PosixTimeSource::watchZoneFile()
{
    if (!zoneWatch_.valid()) return;
    inotify_add_watch(zoneWatch_.get(), zonePath_.c_str(), fileChanges);
    char target[PATH_MAX];
    if (realpath(zonePath_.c_str(), target) != nullptr) inotify_add_watch(zoneWatch_.get(), folderOf(target).c_str(), folderChanges);
}

// Takes the news the watch has; true when there is some, or no watch to ask.
bool PosixTimeSource::zoneMayHaveChanged()
{
    if (!zoneWatch_.valid()) return true;
    if (quietSinceWait_) return false;
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(zoneWatch_.get(), events, sizeof events);
    if (got < 0 && errno == EAGAIN) return false;
    watchZoneFile();  // the file may be another one now
    return true;
}

void PosixTimeSource::followZoneFile()
{
    if (zonePath_.empty() || !zoneMayHaveChanged()) return;
    const ZoneFile now = lookAtZoneFile();
    if (now == zone_) return;
    zone_ = now;
    readZoneAgain();
}

LocalTime PosixTimeSource::now()
{
    followZoneFile();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    time.nanosecond = static_cast<std::int32_t>(now.tv_nsec);
    return time;
}

}  // namespace dialclock
