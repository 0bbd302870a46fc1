#include "platform/posix/PosixClock.h"

#include <sys/stat.h>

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

}  // namespace

PosixClock::ZoneFile PosixClock::lookAtZoneFile() const
{
    struct stat file{};
    if (zonePath_.empty() || stat(zonePath_.c_str(), &file) != 0) return {};
    return {file.st_dev, file.st_ino, file.st_size, file.st_mtim.tv_sec, file.st_mtim.tv_nsec};
}

PosixClock::PosixClock() : zonePath_(zoneFilePath()), zone_(lookAtZoneFile()) { tzset(); }

void PosixClock::followZoneFile()
{
    if (zonePath_.empty()) return;
    const ZoneFile now = lookAtZoneFile();
    if (now == zone_) return;
    zone_ = now;
    readZoneAgain();
}

LocalTime PosixClock::now()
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
