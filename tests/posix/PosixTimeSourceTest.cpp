// The system clock follows a new time zone from the next reading, as setting the system's zone
// does it: the zone file replaced by another while the clock runs.
#include <poll.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/PosixTimeSource.h"

namespace dialclock {
namespace {

namespace fs = std::filesystem;

const fs::path zoneFolder = "/usr/share/zoneinfo";
constexpr int minutesPerDay = 24 * 60;

// Minutes the clock's local time is ahead of UTC, read while the UTC minute stays the same.
int minutesAheadOfUtc(PosixTimeSource& clock)
{
    for (;;) {
        const time_t before = time(nullptr);
        const LocalTime local = clock.now();
        const time_t after = time(nullptr);
        if (before / 60 != after / 60) continue;
        tm utc{};
        gmtime_r(&before, &utc);
        const int ahead = (local.hour * 60 + local.minute) - (utc.tm_hour * 60 + utc.tm_min);
        return ((ahead % minutesPerDay) + minutesPerDay) % minutesPerDay;
    }
}

// TZ set for one test, and put back afterwards.
class ZoneEnvironment {
public:
    ZoneEnvironment(const std::string& tz, const std::optional<std::string>& tzdir)
    {
        keep("TZ", keptTz_);
        keep("TZDIR", keptTzdir_);
        setenv("TZ", tz.c_str(), 1);
        if (tzdir) setenv("TZDIR", tzdir->c_str(), 1);
        else unsetenv("TZDIR");
    }
    ~ZoneEnvironment()
    {
        restore("TZ", keptTz_);
        restore("TZDIR", keptTzdir_);
        tzset();
    }

private:
    static void keep(const char* name, std::optional<std::string>& kept)
    {
        if (const char* value = getenv(name)) kept = value;
    }
    static void restore(const char* name, const std::optional<std::string>& kept)
    {
        if (kept) setenv(name, kept->c_str(), 1);
        else unsetenv(name);
    }
    std::optional<std::string> keptTz_;
    std::optional<std::string> keptTzdir_;
};

struct ZoneCase {
    const char* name;
    bool named;  // TZ names the file under TZDIR; else TZ is its absolute path
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.name; }

class PosixClockZoneTest : public ::testing::TestWithParam<ZoneCase> {};

bool tzdataInstalled() { return fs::exists(zoneFolder / "UTC") && fs::exists(zoneFolder / "Asia/Tokyo"); }

// A zone file "Here" of its own in a fresh folder, UTC to begin with; the folder goes afterwards.
struct ZoneFolder {
    ZoneFolder()
    {
        char pattern[] = "/tmp/dialclock-zone-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no folder for the zone");
        folder = pattern;
        fs::copy_file(zoneFolder / "UTC", zone());
    }
    ~ZoneFolder() { fs::remove_all(folder); }
    ZoneFolder(const ZoneFolder&) = delete;
    ZoneFolder& operator=(const ZoneFolder&) = delete;

    fs::path zone() const { return folder / "Here"; }
    // Replaced the way a system tool does it: a new file renamed over the old one.
    void replaceWithTokyo() const
    {
        fs::copy_file(zoneFolder / "Asia/Tokyo", folder / "new");
        fs::rename(folder / "new", zone());
    }

    fs::path folder;
};

// UTC is 0 minutes ahead of UTC and Tokyo, which has no summer time, 9 hours.
TEST_P(PosixClockZoneTest, AReplacedZoneFileIsFollowedFromTheNextReading)
{
    if (!tzdataInstalled()) GTEST_SKIP() << "tzdata is not installed";
    const ZoneFolder here;
    const ZoneEnvironment environment(GetParam().named ? "Here" : here.zone().string(),
                                      GetParam().named ? std::optional<std::string>(here.folder.string()) : std::nullopt);
    PosixTimeSource clock;
    EXPECT_EQ(minutesAheadOfUtc(clock), 0);
    here.replaceWithTokyo();
    EXPECT_EQ(minutesAheadOfUtc(clock), 9 * 60);
    EXPECT_EQ(minutesAheadOfUtc(clock), 9 * 60) << "the zone stays once followed";
}

// The way /etc/localtime is: a link to a file in another folder. The zone is followed when the
// file the link names is replaced there, or rewritten where it is.
TEST(PosixClockZoneLinkTest, ALinkedZoneFileReplacedOrRewrittenIsFollowed)
{
    if (!tzdataInstalled()) GTEST_SKIP() << "tzdata is not installed";
    for (const bool rewritten : {false, true}) {
        char pattern[] = "/tmp/dialclock-zone-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path folder = pattern;
        fs::create_directory(folder / "zones");
        fs::copy_file(zoneFolder / "UTC", folder / "zones" / "Current");
        fs::create_symlink(folder / "zones" / "Current", folder / "localtime");
        {
            const ZoneEnvironment environment((folder / "localtime").string(), std::nullopt);
            PosixTimeSource clock;
            EXPECT_EQ(minutesAheadOfUtc(clock), 0);
            if (rewritten) {
                fs::copy_file(zoneFolder / "Asia/Tokyo", folder / "zones" / "Current", fs::copy_options::overwrite_existing);
            } else {
                fs::copy_file(zoneFolder / "Asia/Tokyo", folder / "zones" / "new");
                fs::rename(folder / "zones" / "new", folder / "zones" / "Current");
            }
            EXPECT_EQ(minutesAheadOfUtc(clock), 9 * 60) << (rewritten ? "rewritten" : "replaced");
        }
        fs::remove_all(folder);
    }
}

bool readable(int fd)
{
    pollfd poll{fd, POLLIN, 0};
    return ::poll(&poll, 1, 0) > 0 && (poll.revents & POLLIN);
}

// An idle wait watches the zone for the clock: after a wait that saw no news, readings trust it;
// a new zone makes the descriptor readable, which ends the next wait, and from then on the
// readings follow it.
TEST(PosixClockIdleWatchTest, ANewZoneIsNewsForTheNextWaitAndFollowedAfterIt)
{
    if (!tzdataInstalled()) GTEST_SKIP() << "tzdata is not installed";
    const ZoneFolder here;
    const ZoneEnvironment environment(here.zone().string(), std::nullopt);
    PosixTimeSource clock;
    ASSERT_GE(clock.descriptor(), 0);
    EXPECT_EQ(minutesAheadOfUtc(clock), 0);
    EXPECT_FALSE(readable(clock.descriptor()));
    clock.afterWait(true);

    here.replaceWithTokyo();
    EXPECT_TRUE(readable(clock.descriptor())) << "the next wait would not end";
    clock.afterWait(false);
    EXPECT_EQ(minutesAheadOfUtc(clock), 9 * 60);
    EXPECT_FALSE(readable(clock.descriptor())) << "the news was not taken: every later wait would end at once";
}

INSTANTIATE_TEST_SUITE_P(Zones, PosixClockZoneTest,
                         ::testing::Values(ZoneCase{"absolutePath", false}, ZoneCase{"nameUnderTzdir", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialclock
