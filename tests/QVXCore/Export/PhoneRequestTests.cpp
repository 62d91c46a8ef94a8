#include "QVXCore/Export/LiveRoomRules.h"
#include "QVXCore/Export/PhoneRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using Repeat = ExportSchedule::Repeat;
using platform::WallTime;

Json::Value json(const char* text) { return *Json::parse(text); }

// A Mac holding the files under /m, and nothing under /gone.
bool onDisk(const std::filesystem::path& path) { return path.string().rfind("/m/", 0) == 0; }

Json::Value request() {
    return json(R"({"name":"  Nightly bounce \n","target":"mix engineer",
                    "when":{"kind":"daily","hour":21,"minute":30},
                    "projects":["/m/A.logicx","/m/B.logicx"],"type":"saveSchedule"})");
}

std::string problemOf(const Json::Value& message, bool dropbox = false, bool drive = false) {
    const auto result = PhoneRequest::schedule(message, std::nullopt, onDisk, dropbox, drive);
    return result ? "ok" : result.error().message;
}

TEST(PhoneRequest, EveryProblemSentence) {
    const std::string eighty(80, 'x');
    struct Row {
        const char* key;
        Json::Value value;  // null with erase: the key is taken out
        bool erase;
        std::string problem;
    };
    const std::vector<Row> rows{
        {"name", "   \n ", false, "Give the schedule a name."},
        {"name", {}, true, "Give the schedule a name."},
        {"name", 42, false, "Give the schedule a name."},
        {"name", " " + eighty + " ", false, "ok"},
        {"name", eighty + "y", false, "That name is too long."},
        // 80 user-perceived characters of several bytes each pass.
        {"name", [] {
             std::string s;
             for (int i = 0; i < 80; ++i) s += "e\u0301";
             return Json::Value(s);
         }(), false, "ok"},
        {"target", "Mix Engineer", false, "Who is it for?"},
        {"target", "mixEngineer", false, "ok"},
        {"target", "stem mastering", false, "ok"},
        {"target", {}, true, "Who is it for?"},
        {"when", json(R"({"kind":"hourly","hour":1,"minute":0})"), false, "When should it run?"},
        {"when", {}, true, "When should it run?"},
        {"projects", Json::Value::array(), false, "Pick at least one project."},
        {"projects", json(R"(["/m/A.logicx", 3])"), false, "Pick at least one project."},
        {"projects", json(R"(["/m/Set.als"])"), false, "Set can't run on a schedule (Logic and Pro Tools only)."},
        {"projects", json(R"(["/gone/Old.ptx"])"), false, "Old isn't on this Mac any more."},
        {"projects", json(R"(["Relative.logicx"])"), false, "Relative isn't on this Mac any more."},
        // The first bad path ends the check.
        {"projects", json(R"(["/m/A.logicx","/gone/First.logicx","/m/Second.als"])"), false,
         "First isn't on this Mac any more."},
        {"sendTo", {}, false, "Send it where?"},
        {"sendTo", "Dropbox", false, "Send it where?"},
        {"sendTo", "googleDrive", false, "Google Drive isn't connected on the Mac."},
        {"sendTo", "dropbox", false, "Dropbox isn't connected on the Mac."},
        {"output", "everything", false, "ok"},
        {"length", 7, false, "ok"},
    };
    for (const auto& row : rows) {
        auto message = request();
        if (row.erase)
            message.erase(row.key);
        else
            message[row.key] = row.value;
        EXPECT_EQ(problemOf(message), row.problem) << row.key << " = " << Json::dump(row.value);
    }
}

TEST(PhoneRequest, ProjectCountAndPaths) {
    const auto paths = [](int n, const char* extra = nullptr) {
        Json::Value list = Json::Value::array();
        for (int i = 0; i < n; ++i) list.push_back("/m/P" + std::to_string(i) + ".ptx");
        if (extra) list.push_back(extra);
        return list;
    };
    EXPECT_EQ(PhoneRequest::projects(&*std::make_unique<Json::Value>(paths(50)), onDisk)->size(), 50u);
    // 51 fail before any path is looked at, even a bad one.
    const auto tooMany = paths(50, "/gone/X.als");
    EXPECT_EQ(PhoneRequest::projects(&tooMany, onDisk).error().message, "At most 50 projects in one schedule.");

    const auto mixed = json(R"(["/m/Song.LOGICX","/m/Song.LOGICX","/m/Bundle.logicx/","/m/S.ptx"])");
    const auto taken = PhoneRequest::projects(&mixed, onDisk);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, (std::vector<std::filesystem::path>{"/m/Song.LOGICX", "/m/Bundle.logicx", "/m/S.ptx"}));
}

TEST(PhoneRequest, RepeatRules) {
    struct Row {
        const char* when;
        std::optional<Repeat> rule;
    };
    const std::vector<Row> rows{
        {R"({"kind":"once","at":"2025-03-01T21:00:00Z"})", Repeat{Repeat::Once{WallTime{std::chrono::seconds{1'740'862'800}}}}},
        {R"({"kind":"once","at":"2025-03-01T22:00:00+01:00"})",
         Repeat{Repeat::Once{WallTime{std::chrono::seconds{1'740'862'800}}}}},
        {R"({"kind":"once","at":"2025-03-01T21:00:00.5Z"})", std::nullopt},
        {R"({"kind":"once","at":"2025-03-01T21:00:00"})", std::nullopt},
        {R"({"kind":"once","at":"2025-02-30T21:00:00Z"})", std::nullopt},
        // Years the clock cannot hold are unreadable, not overflowed.
        {R"({"kind":"once","at":"2810-03-01T21:00:00+01:00"})", std::nullopt},
        {R"({"kind":"once","at":"1012-03-01T21:00:00Z"})", std::nullopt},
        {R"({"kind":"daily","hour":23,"minute":59})", Repeat{Repeat::Daily{23, 59}}},
        {R"({"kind":"daily","hour":24,"minute":0})", std::nullopt},
        {R"({"kind":"daily","hour":1,"minute":60})", std::nullopt},
        {R"({"kind":"daily","hour":1.5,"minute":0})", std::nullopt},
        {R"({"kind":"weekly","hour":9,"minute":0,"days":[2,2,4]})", Repeat{Repeat::Weekly{{2, 4}, 9, 0}}},
        {R"({"kind":"weekly","hour":9,"minute":0,"days":[]})", std::nullopt},
        {R"({"kind":"weekly","hour":9,"minute":0,"days":[0]})", std::nullopt},
        {R"({"kind":"weekly","hour":9,"minute":0,"days":[8]})", std::nullopt},
        {R"({"kind":"Daily","hour":9,"minute":0})", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto value = json(row.when);
        EXPECT_EQ(PhoneRequest::repeatRule(&value), row.rule) << row.when;
    }
}

TEST(PhoneRequest, WhereTheFilesGo) {
    using PhoneRequest::Destination;
    struct Row {
        std::optional<Json::Value> sendTo;  // none: no key
        bool dropbox, drive;
        std::optional<CloudDestination> sentTo;
    };
    const std::vector<Row> rows{
        {std::nullopt, true, true, CloudDestination::dropbox},
        {std::nullopt, false, true, CloudDestination::googleDrive},
        {std::nullopt, false, false, std::nullopt},
        {Json::Value("none"), true, true, std::nullopt},
        {Json::Value("googleDrive"), true, true, CloudDestination::googleDrive},
    };
    for (const auto& row : rows) {
        auto message = request();
        if (row.sendTo) message["sendTo"] = *row.sendTo;
        const auto made = PhoneRequest::schedule(message, std::nullopt, onDisk, row.dropbox, row.drive);
        ASSERT_TRUE(made) << made.error().message;
        EXPECT_EQ(made->sendTo, row.sentTo);
    }
    const Json::Value null;
    EXPECT_EQ(PhoneRequest::destination(&null), std::nullopt);
    EXPECT_EQ(PhoneRequest::destination(nullptr), Destination::automatic());
}

TEST(PhoneRequest, NewAndReplacedSchedules) {
    auto message = request();
    message["output"] = "master";
    message["length"] = "projectEnd";
    const auto fresh = PhoneRequest::schedule(message, std::nullopt, onDisk, false, false);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->name, "Nightly bounce");
    EXPECT_EQ(fresh->target, DeliveryTarget::mixEngineer);
    EXPECT_EQ(fresh->when, (Repeat{Repeat::Daily{21, 30}}));
    EXPECT_TRUE(fresh->enabled);
    EXPECT_EQ(fresh->lastRun, std::nullopt);
    EXPECT_EQ(fresh->output, ExportRun::Output::master);
    EXPECT_EQ(fresh->length, ExportLength::projectEnd);
    EXPECT_TRUE(canonicalUUID(fresh->id) == fresh->id);

    auto old = *fresh;
    old.enabled = false;
    old.lastRun = WallTime{std::chrono::seconds{1'700'000'000}};
    old.name = "Old name";
    message["name"] = "New name";
    const auto replaced = PhoneRequest::schedule(message, old, onDisk, false, false);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->id, old.id);
    EXPECT_FALSE(replaced->enabled);
    EXPECT_EQ(replaced->lastRun, old.lastRun);
    EXPECT_EQ(replaced->name, "New name");
    // What the phone made reads back from the stored form.
    EXPECT_EQ(ExportSchedule::decode(replaced->toJSON()), *replaced);
}

TEST(LiveRoomRules, ControlMessages) {
    LiveRoomRules rules(WallTime{});
    using Press = LiveRoomRules::Press;
    EXPECT_EQ(rules.press(json(R"({"type":"control","action":"play"})")), std::nullopt);
    rules.listenersControl = true;
    struct Row {
        const char* message;
        std::optional<Press> press;
    };
    const std::vector<Row> rows{
        {R"({"type":"control","action":"play"})", Press::play()},
        {R"({"type":"control","action":"pause","position":3})", Press::pause()},
        {R"({"type":"control","action":"seek","position":0})", Press::seek(0)},
        {R"({"type":"control","action":"seek","position":12})", Press::seek(12)},
        {R"({"type":"control","action":"seek","position":12.25})", Press::seek(12.25)},
        {R"({"type":"control","action":"seek","position":-1})", std::nullopt},
        {R"({"type":"control","action":"seek"})", std::nullopt},
        {R"({"type":"control","action":"seek","position":"5"})", std::nullopt},
        {R"({"type":"control","action":"Play"})", std::nullopt},
        {R"({"type":"Control","action":"play"})", std::nullopt},
        {R"({"action":"play"})", std::nullopt},
        {R"(["control"])", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(rules.press(json(row.message)), row.press) << row.message;
    EXPECT_NE(Press::seek(std::nan("")), Press::seek(std::nan("")));
}

TEST(LiveRoomRules, ListenerMessages) {
    using Listeners = LiveRoomRules::Listeners;
    struct Row {
        const char* message;
        std::optional<Listeners> listeners;
    };
    const std::vector<Row> rows{
        {R"({"type":"listener","count":3,"ids":[1,2,3],"hands":[2]})", Listeners{3, {1, 2, 3}, {2}}},
        {R"({"type":"listener","count":5})", Listeners{5, {}, {}}},
        {R"({"type":"listener","count":2,"ids":"1,2","hands":[1,"x"]})", Listeners{2, {}, {}}},
        {R"({"type":"listener","ids":[1]})", std::nullopt},
        {R"({"type":"listener","count":2.5})", std::nullopt},
        {R"({"type":"control","count":2})", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(LiveRoomRules::listeners(json(row.message)), row.listeners) << row.message;
}

TEST(LiveRoomRules, QuietFor900SecondsEndsTheRoom) {
    const WallTime start{std::chrono::seconds{1'800'000'000}};
    const auto at = [&](double s) {
        return start + std::chrono::duration_cast<WallTime::duration>(platform::Seconds(s));
    };
    LiveRoomRules rules(start);
    EXPECT_FALSE(rules.quietTooLong(false, at(899.9)));
    EXPECT_TRUE(rules.quietTooLong(false, at(900)));
    EXPECT_EQ(rules.lastSound, start);
    EXPECT_FALSE(rules.quietTooLong(true, at(1000)));
    EXPECT_FALSE(rules.quietTooLong(false, at(1899)));
    EXPECT_TRUE(rules.quietTooLong(false, at(1900)));
}

}  // namespace
}  // namespace tavrel
