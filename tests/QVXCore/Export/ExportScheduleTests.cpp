#include "QVXCore/Export/ExportSchedule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using platform::WallTime;
using Repeat = ExportSchedule::Repeat;

// An instant written as seconds since 1970.
WallTime unix(long long seconds) { return WallTime{std::chrono::seconds{seconds}}; }
WallTime plus(WallTime t, double seconds) {
    return t + std::chrono::duration_cast<WallTime::duration>(platform::Seconds(seconds));
}

const ScheduleCalendar utc{"UTC", "en"};
const ScheduleCalendar newYork{"America/New_York", "en"};

// 2025-03-05 00:00:00 UTC, a Wednesday.
constexpr long long march5 = 1'741'132'800;

ExportSchedule schedule(Repeat when, std::optional<WallTime> lastRun = std::nullopt) {
    return ExportSchedule{"5B0A5A52-8E0B-4C8E-9B1A-3D3B7C4A1E21",
                          "Nightly",
                          {"/home/me/Music/Song.logicx"},
                          DeliveryTarget::mixEngineer,
                          std::move(when),
                          true,
                          lastRun,
                          std::nullopt,
                          std::nullopt,
                          std::nullopt};
}

TEST(ExportScheduleJSON, OptionalFieldsAreLeftOutAndDatesCountFrom2001) {
    auto bare = schedule(Repeat{Repeat::Daily{21, 0}});
    const auto json = bare.toJSON();
    for (const char* key : {"lastRun", "sendTo", "output", "length"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["when"], Json::Value::parse(R"({"daily":{"hour":21,"minute":0}})"));
    EXPECT_EQ(json["projects"][0], "file:///home/me/Music/Song.logicx");
    EXPECT_EQ(ExportSchedule::decode(json), bare);

    // 2025-05-03T21:00:00Z
    auto full = schedule(Repeat{Repeat::Once{unix(1'746'306'000)}}, unix(1'746'306'000));
    full.sendTo = CloudDestination::googleDrive;
    full.output = ExportRun::Output::both;
    full.length = ExportLength::musicEnd;
    const auto written = Json::dump(full.toJSON());
    EXPECT_NE(written.find(R"("lastRun":767998800)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("when":{"once":{"_0":767998800}})"), std::string::npos) << written;
    EXPECT_EQ(ExportSchedule::decode(*Json::parse(written)), full);
}

TEST(ExportScheduleJSON, RuleNeedsExactlyOneKnownKey) {
    struct Row {
        const char* json;
        std::optional<Repeat> rule;  // none: fails with the key-count sentence
    };
    const std::vector<Row> rows{
        {R"({"daily":{"hour":21,"minute":0}})", Repeat{Repeat::Daily{21, 0}}},
        {R"({"daily":{"hour":21,"minute":0},"note":1})", Repeat{Repeat::Daily{21, 0}}},
        {R"({"weekly":{"weekdays":[6,2,2],"hour":7,"minute":5}})", Repeat{Repeat::Weekly{{2, 6}, 7, 5}}},
        {R"({"onClose":{}})", Repeat{Repeat::OnClose{}}},
        {R"({"away":{"_0":0.5}})", Repeat{Repeat::Away{unix(978'307'200) + std::chrono::milliseconds(500)}}},
        {R"({"daily":{"hour":21,"minute":0},"weekly":{"weekdays":[],"hour":1,"minute":2}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"hourly":{}})", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto decoded = Repeat::decode(*Json::parse(row.json));
        if (row.rule) {
            ASSERT_TRUE(decoded) << row.json << ": " << decoded.error();
            EXPECT_EQ(*decoded, *row.rule) << row.json;
        } else {
            ASSERT_FALSE(decoded) << row.json;
            EXPECT_EQ(decoded.error(), "Invalid number of keys found, expected one.") << row.json;
        }
    }
    // A payload must be an object, even an empty one.
    EXPECT_FALSE(Repeat::decode(*Json::parse(R"({"onClose":null})")));
    EXPECT_FALSE(Repeat::decode(*Json::parse(R"({"daily":{"hour":"21","minute":0}})")));
}

TEST(ExportScheduleJSON, OneBadElementMakesTheStoredListUnreadable) {
    const auto good = schedule(Repeat{Repeat::Daily{9, 0}});
    Json::Value list = ExportSchedules::encode({good, good});
    EXPECT_EQ(ExportSchedules::decode(list)->size(), 2u);

    struct Row {
        const char* what;
        std::function<void(Json::Value&)> spoil;
    };
    const std::vector<Row> rows{
        {"no id", [](Json::Value& s) { s.erase("id"); }},
        {"id not a UUID", [](Json::Value& s) { s["id"] = "nightly"; }},
        {"unknown target", [](Json::Value& s) { s["target"] = "Mastering"; }},
        {"unknown output", [](Json::Value& s) { s["output"] = "mix"; }},
        {"unknown length", [](Json::Value& s) { s["length"] = 3; }},
        {"unknown cloud", [](Json::Value& s) { s["sendTo"] = "box"; }},
        {"enabled as text", [](Json::Value& s) { s["enabled"] = "true"; }},
        {"project not a URL", [](Json::Value& s) { s["projects"] = Json::Value::array({"Song.logicx"}); }},
        {"lastRun as text", [](Json::Value& s) { s["lastRun"] = "yesterday"; }},
    };
    for (const auto& row : rows) {
        Json::Value spoilt = list;
        row.spoil(spoilt[1]);
        EXPECT_FALSE(ExportSchedules::decode(spoilt)) << row.what;
    }
    // A lower-case id reads and is written back upper-case.
    Json::Value lower = good.toJSON();
    lower["id"] = "5b0a5a52-8e0b-4c8e-9b1a-3d3b7c4a1e21";
    EXPECT_EQ(ExportSchedule::decode(lower)->id, good.id);
}

TEST(ExportScheduleJSON, StoredUnderItsSettingAllOrNothing) {
    SettingsStore store("unused", /*inMemory=*/true);
    EXPECT_TRUE(ExportSchedules::load(store).empty());
    const auto one = schedule(Repeat{Repeat::OnClose{}});
    ASSERT_TRUE(ExportSchedules::save({one}, store));
    EXPECT_EQ(ExportSchedules::load(store), std::vector<ExportSchedule>{one});
    store.setValue("exportSchedules", Json::Value::parse(R"([{"id":"x"}])"));
    EXPECT_TRUE(ExportSchedules::load(store).empty());
}

TEST(ExportLength, ApplySetsTheTwoLengthFields) {
    auto spec = DeliverySpec::mixEngineer();
    spec.endAtMusic = true;
    spec.alignToProjectLength = false;
    apply(ExportLength::projectEnd, spec);
    EXPECT_FALSE(spec.endAtMusic);
    EXPECT_TRUE(spec.alignToProjectLength);
    apply(ExportLength::musicEnd, spec);
    EXPECT_TRUE(spec.endAtMusic);
    EXPECT_EQ(exportLengthFromRawValue("MusicEnd"), std::nullopt);
    EXPECT_EQ(title(CloudDestination::googleDrive), "Google Drive");
}

TEST(ExportScheduleClock, DueSlotsAndTheirWindow) {
    const auto nine = unix(march5 + 9 * 3600);
    const auto yesterday = plus(nine, -86'400);
    const auto once = [&](double hoursAfter) {
        return ExportScheduleClock::dueSlot(schedule(Repeat{Repeat::Once{nine}}), plus(nine, hoursAfter * 3600), utc);
    };
    EXPECT_EQ(once(-1), std::nullopt);
    EXPECT_EQ(once(5), nine);
    EXPECT_EQ(once(7), std::nullopt);
    EXPECT_EQ(Repeat{Repeat::Once{nine}}.nextDate(plus(nine, 7 * 3600), utc), std::nullopt);
    EXPECT_EQ(Repeat{Repeat::Once{nine}}.nextDate(plus(nine, -3600), utc), nine);
    EXPECT_EQ(once(6), nine);  // exactly 21,600 s
    EXPECT_EQ(ExportScheduleClock::dueSlot(schedule(Repeat{Repeat::Once{nine}}), plus(nine, 21'600.5), utc),
              std::nullopt);

    const auto daily = schedule(Repeat{Repeat::Daily{9, 0}}, yesterday);
    EXPECT_EQ(ExportScheduleClock::dueSlot(daily, plus(nine, 5 * 3600 + 59 * 60), utc), nine);
    EXPECT_EQ(ExportScheduleClock::dueSlot(daily, plus(nine, 6 * 3600 + 60), utc), std::nullopt);
    EXPECT_EQ(daily.when.nextDate(plus(nine, 6 * 3600 + 60), utc), plus(nine, 86'400));
    EXPECT_EQ(ExportScheduleClock::dueSlot(schedule(Repeat{Repeat::Daily{9, 0}}, nine), plus(nine, 60), utc),
              std::nullopt);
    EXPECT_EQ(ExportScheduleClock::dueSlot(schedule(Repeat{Repeat::Daily{9, 0}}, plus(nine, -1)), plus(nine, 60), utc),
              nine);

    // away: no window, due until a run at or after its date is recorded.
    const auto away = schedule(Repeat{Repeat::Away{nine}});
    EXPECT_EQ(ExportScheduleClock::dueSlot(away, plus(nine, -1), utc), std::nullopt);
    EXPECT_EQ(ExportScheduleClock::dueSlot(away, plus(nine, 30 * 86'400), utc), nine);
    EXPECT_EQ(ExportScheduleClock::dueSlot(schedule(Repeat{Repeat::Away{nine}}, nine), plus(nine, 10), utc),
              std::nullopt);

    // onClose: now, whatever the last run.
    const auto onClose = schedule(Repeat{Repeat::OnClose{}}, plus(nine, 100));
    EXPECT_EQ(ExportScheduleClock::dueSlot(onClose, plus(nine, 50), utc), plus(nine, 50));

    // weekly with no days never comes.
    const auto noDays = schedule(Repeat{Repeat::Weekly{{}, 9, 0}});
    EXPECT_EQ(noDays.when.nextDate(nine, utc), std::nullopt);
    EXPECT_EQ(ExportScheduleClock::dueSlot(noDays, plus(nine, 3600), utc), std::nullopt);
}

TEST(ExportScheduleClock, DisabledOrEmptyIsNeverDue) {
    const auto now = unix(march5 + 10 * 3600);
    for (Repeat rule : {Repeat{Repeat::Daily{9, 0}}, Repeat{Repeat::OnClose{}}, Repeat{Repeat::Away{unix(march5)}}}) {
        auto off = schedule(rule);
        off.enabled = false;
        auto empty = schedule(rule);
        empty.projects.clear();
        EXPECT_EQ(ExportScheduleClock::dueSlot(off, now, utc), std::nullopt) << rule.describe(utc);
        EXPECT_EQ(ExportScheduleClock::dueSlot(empty, now, utc), std::nullopt) << rule.describe(utc);
        EXPECT_TRUE(ExportScheduleClock::dueSlot(schedule(rule), now, utc)) << rule.describe(utc);
    }
}

TEST(ExportScheduleClock, DaylightSavingJumpsInNewYork) {
    // 9 March 2025, 00:00 EST (05:00Z): 02:30 does not exist that night.
    const auto springMidnight = unix(1'741'496'400);
    EXPECT_EQ((Repeat{Repeat::Daily{2, 30}}.nextDate(springMidnight, newYork)), unix(1'741'503'600));  // 03:00 EDT
    // 2 November 2025, 00:00 EDT (04:00Z): 01:30 happens twice; the first is 05:30Z.
    const auto fallMidnight = unix(1'762'056'000);
    EXPECT_EQ((Repeat{Repeat::Daily{1, 30}}.nextDate(fallMidnight, newYork)), unix(1'762'061'400));
    // Between the two 01:30s the next one is the next day's.
    EXPECT_EQ((Repeat{Repeat::Daily{1, 30}}.nextDate(unix(1'762'061'400 + 60), newYork)),
              unix(1'762'061'400 + 25 * 3600));
    // Weekly Sunday 02:30 across the spring jump, from Saturday noon.
    EXPECT_EQ((Repeat{Repeat::Weekly{{1}, 2, 30}}.nextDate(unix(1'741'496'400 - 12 * 3600), newYork)),
              unix(1'741'503'600));
}

TEST(ExportScheduleRepeat, WeeklyNextIsTheEarliestDay) {
    // Wednesday 5 March 10:00 UTC; Monday (2) and Friday (6) at 09:00.
    const Repeat rule{Repeat::Weekly{{2, 6}, 9, 0}};
    EXPECT_EQ(rule.nextDate(unix(march5 + 10 * 3600), utc), unix(march5 + 2 * 86'400 + 9 * 3600));
    EXPECT_EQ(rule.nextDate(unix(march5 + 2 * 86'400 + 9 * 3600), utc), unix(march5 + 5 * 86'400 + 9 * 3600));
    // Same weekday, time still ahead: today.
    EXPECT_EQ((Repeat{Repeat::Weekly{{4}, 11, 0}}.nextDate(unix(march5 + 10 * 3600), utc)),
              unix(march5 + 11 * 3600));
}

TEST(ExportScheduleRepeat, RulesInWords) {
    struct Row {
        Repeat rule;
        std::string words;
    };
    const std::vector<Row> rows{
        {Repeat{Repeat::Weekly{{1, 2, 6}, 21, 30}}, "Mon, Fri, Sun at 21:30"},
        {Repeat{Repeat::Daily{7, 5}}, "every day at 07:05"},
        {Repeat{Repeat::Weekly{{1, 2, 3, 4, 5, 6, 7}, 7, 5}}, "every day at 07:05"},
        {Repeat{Repeat::Once{unix(march5 + 21 * 3600)}}, "once, 5 Mar 21:00"},
        {Repeat{Repeat::Away{unix(march5)}}, "when you step away"},
        {Repeat{Repeat::OnClose{}}, "each project you close"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.rule.describe(utc), row.words);
    // The date reads in the calendar's zone.
    EXPECT_EQ((Repeat{Repeat::Once{unix(march5 + 21 * 3600)}}.describe(newYork)), "once, 5 Mar 16:00");
}


// Stored rules may hold weekday numbers no calendar has; they name no day.
TEST(ExportScheduleRepeat, WeekdaysOutsideOneToSevenArePassedOver) {
    const auto wednesday10 = unix(march5 + 10 * 3600);
    const auto monday9 = unix(march5 + 5 * 86'400 + 9 * 3600);
    struct Row {
        std::set<int> days;
        std::optional<WallTime> next;
        std::string words;
        std::optional<WallTime> due;
    };
    const std::vector<Row> rows{
        {{0, 2}, monday9, "Mon at 09:00", std::nullopt},
        {{2, 8}, monday9, "Mon at 09:00", std::nullopt},
        {{8}, std::nullopt, "no day at 09:00", std::nullopt},
        {{-6, 0, 15}, std::nullopt, "no day at 09:00", std::nullopt},
        {{1, 2, 3, 4, 5, 6, 7, 8}, unix(march5 + 86'400 + 9 * 3600), "every day at 09:00", unix(march5 + 9 * 3600)},
    };
    for (const auto& row : rows) {
        const Repeat rule{Repeat::Weekly{row.days, 9, 0}};
        EXPECT_EQ(rule.nextDate(wednesday10, utc), row.next) << row.words;
        EXPECT_EQ(rule.describe(utc), row.words);
        EXPECT_EQ(ExportScheduleClock::dueSlot(schedule(rule), wednesday10, utc), row.due) << row.words;
    }
}

}  // namespace
}  // namespace tavrel
