#include "QVXCore/Backup/BackupTimeline.h"

#include <gtest/gtest.h>

using namespace tavrel;
using platform::WallTime;
using BackupTimeline::Span;

namespace {

WallTime at(long long seconds) { return WallTime{} + std::chrono::seconds(seconds); }
// 2025-03-04 09:15:00 UTC, a Tuesday.
constexpr long long tuesday = 1'741'079'700;
const BackupCalendar utc{"UTC", 1};

}  // namespace

TEST(BackupTimeline, KeysNameTheHourDayAndWeek) {
    const auto keyOf = [](Span span, long long seconds) {
        const auto [_, start] = BackupTimeline::placement(at(seconds), at(seconds), utc);
        return BackupTimeline::key(span, span == Span::week ? utc.startOfWeek(at(seconds)) : start, utc);
    };
    EXPECT_EQ(keyOf(Span::hour, tuesday), "h2025-03-04T09");
    EXPECT_EQ(BackupTimeline::key(Span::day, utc.startOfDay(at(tuesday)), utc), "d2025-03-04");
    EXPECT_EQ(keyOf(Span::week, tuesday), "w2025-03-02");
    EXPECT_EQ(BackupTimeline::key(Span::week, BackupCalendar{"UTC", 2}.startOfWeek(at(tuesday)), utc), "w2025-03-03");
}

TEST(BackupTimeline, GroupsNewestFirstByHourDayAndWeek) {
    const WallTime now = at(tuesday);
    const long long today = tuesday - 9 * 3600 - 15 * 60;
    const long long cutOff = today - 30 * 86400;
    const std::vector<long long> dates = {
        tuesday - 60,      tuesday - 120,    today,             tuesday + 7200,  // today, and one ahead of now
        today - 3600,      today - 7200,                                          // yesterday
        cutOff,            cutOff - 1,       cutOff - 86400,                      // the cut-off's day, then weeks
    };
    std::vector<WallTime> items;
    for (auto d : dates) items.push_back(at(d));
    const auto groups = BackupTimeline::groups<WallTime>(items, [](const WallTime& t) { return t; }, now, utc);
    std::vector<std::string> keys;
    std::vector<std::size_t> sizes;
    for (const auto& g : groups) keys.push_back(g.key), sizes.push_back(g.items.size());
    // 2025-01-31 is a Friday: its week began on Sunday 2025-01-26.
    EXPECT_EQ(keys, (std::vector<std::string>{"h2025-03-04T11", "h2025-03-04T09", "h2025-03-04T00", "d2025-03-03",
                                              "d2025-02-02", "w2025-01-26"}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(groups[1].items.front(), at(tuesday - 60));
    EXPECT_EQ(groups[1].start, at(tuesday - 15 * 60));
    EXPECT_TRUE(BackupTimeline::groups<WallTime>({}, [](const WallTime& t) { return t; }, now, utc).empty());
}

TEST(BackupTimeline, TheRepeatedHourWhenClocksGoBackIsOneGroup) {
    // 2024-11-03 in New York: 01:00-02:00 happens twice (05:00 and 06:00 UTC).
    const BackupCalendar newYork{"America/New_York", 1};
    const std::vector<WallTime> items = {at(1'730'610'000), at(1'730'613'600)};  // 01:13 EDT, then 01:13 EST
    const auto groups = BackupTimeline::groups<WallTime>(items, [](const WallTime& t) { return t; }, at(1'730'620'000), newYork);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].key, "h2024-11-03T01");
}

TEST(BackupSchedule, WaitsForQuietAndKeepsAnHourApart) {
    const WallTime t = at(1'000'000);
    const auto minutes = [&](double m) { return t + std::chrono::seconds(static_cast<long long>(m * 60)); };
    struct Case {
        const char* name;
        std::optional<WallTime> change, last, due;
    };
    const std::vector<Case> cases = {
        {"no change", std::nullopt, t, std::nullopt},
        {"never backed up", t, std::nullopt, minutes(2)},
        {"backed up at the change", t, t, std::nullopt},
        {"backed up after", t, minutes(1), std::nullopt},
        {"backed up ten minutes before", t, minutes(-10), minutes(50)},
        {"backed up two hours before", t, minutes(-120), minutes(2)},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupSchedule::nextBackup(c.change, c.last), c.due) << c.name;
}
