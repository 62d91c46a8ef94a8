#include "QVXCore/Delivery/ClientMemory.h"
#include "QVXCore/Delivery/ExportSet.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Output = ExportRun::Output;

ExportSet::Settings someSettings() {
    return {Output::both,
            StemMethod::groups,
            DeliverySpec::mixEngineer(),
            MasterSpec::standard(),
            {AlternateMix::instrumental, AlternateMix::tvMix},
            {MixVersion{16, 44100}}};
}

ExportSet someSet(std::string name = "Trackouts for Dex") {
    return {ExportSet::ID::random(), std::move(name), DeliveryTarget::trackouts, someSettings()};
}

TEST(ExportSet, StoredFormReadsBack)
{
    const ExportSet set = someSet();
    const auto json = set.toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["id"], set.id.string());
    EXPECT_EQ((*json)["target"], "trackouts");
    EXPECT_EQ((*json)["settings"]["output"], "both");
    EXPECT_EQ((*json)["settings"]["stemMethod"], "groups");
    EXPECT_EQ((*json)["settings"]["alternates"], (Json::Value{"instrumental", "tv_mix"}));
    EXPECT_EQ((*json)["settings"]["mixVersions"], (Json::Value::array({{{"bitDepth", 16}, {"sampleRate", 44100}}})));
    EXPECT_EQ(ExportSet::fromJson(*json), set);

    // Every key is written, also for empty lists.
    ExportSet bare = set;
    bare.settings.alternates.clear();
    bare.settings.mixVersions.clear();
    const auto bareJson = bare.toJson();
    EXPECT_EQ((*bareJson)["settings"]["alternates"], Json::Value::array());
    EXPECT_EQ(ExportSet::fromJson(*bareJson), bare);

    // Unknown keys are ignored; a lower-case identifier reads too.
    Json::Value extra = *json;
    extra["colour"] = "blue";
    extra["id"] = Text::lowercased(set.id.string());
    EXPECT_EQ(ExportSet::fromJson(extra), set);

    // Identity is part of equality.
    ExportSet twin = set;
    twin.id = ExportSet::ID::random();
    EXPECT_NE(twin, set);
}

TEST(ExportSet, EveryKeyIsRequiredAndSpoilsTheList)
{
    const Json::Value good = *someSet().toJson();
    std::vector<Json::Value> broken;
    for (const char* key : {"id", "name", "target", "settings"}) {
        Json::Value json = good;
        json.erase(key);
        broken.push_back(json);
    }
    for (const char* key : {"output", "stemMethod", "stems", "master", "alternates", "mixVersions"}) {
        Json::Value json = good;
        json["settings"].erase(key);
        broken.push_back(json);
    }
    for (const auto& [path, value] : std::vector<std::pair<std::string, Json::Value>>{
             {"/target", "dj"}, {"/settings/output", "mix"}, {"/settings/stemMethod", "all"},
             {"/settings/alternates", Json::Value{"karaoke"}}, {"/id", "not-an-id"},
             {"/settings/mixVersions", Json::Value{{{"bitDepth", 16}}}}, {"/settings/stems/bitDepth", 20}}) {
        Json::Value json = good;
        json[Json::Value::json_pointer(path)] = value;
        broken.push_back(json);
    }

    test::TempDir dir;
    SettingsStore store(dir / "settings.json");
    for (const auto& json : broken) {
        EXPECT_EQ(ExportSet::fromJson(json), std::nullopt) << Json::dump(json);
        const Json::Value list{good, json};
        EXPECT_EQ(ExportSet::listFromJson(list), std::nullopt);
        ASSERT_TRUE(store.setValue("exportSets", list));
        EXPECT_EQ(ExportSet::stored(store), std::vector<ExportSet>{});
    }
}

TEST(ExportSet, StoredThroughTheSettingsStore)
{
    test::TempDir dir;
    SettingsStore store(dir / "settings.json");
    EXPECT_EQ(ExportSet::stored(store), std::vector<ExportSet>{});
    EXPECT_EQ(ExportSet::storedChosenID(store), std::nullopt);

    const std::vector<ExportSet> sets{someSet("A"), someSet("B")};
    ASSERT_TRUE(ExportSet::store(store, sets));
    ASSERT_TRUE(ExportSet::storeChosenID(store, sets[1].id));
    const SettingsStore reread(dir / "settings.json");
    EXPECT_EQ(ExportSet::stored(reread), sets);
    EXPECT_EQ(ExportSet::storedChosenID(reread), sets[1].id);
    ASSERT_TRUE(ExportSet::storeChosenID(store, std::nullopt));
    EXPECT_EQ(ExportSet::storedChosenID(store), std::nullopt);
    EXPECT_FALSE(store.value("exportSetID"));

    // A tail length JSON cannot hold is refused rather than written broken.
    std::vector<ExportSet> odd = sets;
    odd[0].settings.stems.tailSeconds = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ExportSet::store(store, odd));
    EXPECT_EQ(ExportSet::stored(store), sets);
}

TEST(ExportSet, UniqueName)
{
    auto named = [](std::vector<std::string> names) {
        std::vector<ExportSet> sets;
        for (auto& name : names) sets.push_back(someSet(std::move(name)));
        return sets;
    };
    struct Row {
        std::string typed;
        std::vector<std::string> existing;
        std::string given;
    };
    const std::vector<Row> rows{
        {"  \t ", {}, "my deliverables"},
        {"", {"My Deliverables"}, "my deliverables 2"},
        {"  Trackouts\t", {"Stems"}, "Trackouts"},
        {"Mix", {"mix", "Mix 2"}, "Mix 3"},
        {"MIX", {"mix"}, "MIX 2"},
        {"Mix", {"MIX", "mix 2", "Mix 4"}, "Mix 3"},
        {"Ünïcode", {"üNÏCODE"}, "Ünïcode 2"},
    };
    for (const auto& row : rows) EXPECT_EQ(ExportSet::uniqueName(row.typed, named(row.existing)), row.given) << row.typed;
}

TEST(ExportSet, Summary)
{
    ExportSet::Settings settings = someSettings();
    EXPECT_EQ(settings.summary(), "stems & mix \u00B7 instrumental, tv mix \u00B7 16-44.1");
    settings.output = Output::stems;
    EXPECT_EQ(settings.summary(), "stems");
    settings.output = Output::master;
    settings.alternates.clear();
    settings.mixVersions.clear();
    EXPECT_EQ(settings.summary(), "mix");
    settings.mixVersions = {MixVersion{24, 48000}, MixVersion{16, 44100}};
    EXPECT_EQ(settings.summary(), "mix \u00B7 24-48, 16-44.1");
}

// MARK: client memory

bool isMountPoint(const fs::path& path) {
    struct stat own {}, parent {};
    return ::stat(path.c_str(), &own) == 0 && ::stat(path.parent_path().c_str(), &parent) == 0 &&
           own.st_dev != parent.st_dev;
}

TEST(ClientMemory, ClientFolder)
{
    const fs::path home = "/home/me";
    struct Row {
        fs::path project;
        std::optional<fs::path> client;
    };
    const std::vector<Row> rows{
        {"/home/me/Music/Clients/ACME/Song.logicx", "/home/me/Music/Clients/ACME"},
        {"/home/me/Music/Clients/ACME/Song/Song.ptx", "/home/me/Music/Clients/ACME"},
        {"/home/me/Clients/ACME/Song Project/Song.als", "/home/me/Clients/ACME"},
        {"/home/me/Clients/ACME/Song Project/Song.ALS", "/home/me/Clients/ACME"},
        {"/home/me/Music/Clients/ACME/./Old/../Song.logicx/", "/home/me/Music/Clients/ACME"},
        {"/home/me/Music/Song.logicx", std::nullopt},
        {"/home/me/Desktop/Song/Song.ptx", std::nullopt},
        {"/home/me/Song.logicx", std::nullopt},
        {"/Song.logicx", std::nullopt},
        {"/Volumes/Drive/Song.logicx", std::nullopt},
        {"/Volumes/Drive/Song", std::nullopt},
        {"/Volumes/Drive/ACME/Song", "/Volumes/Drive/ACME"},
        {"/media/me/Drive/Song", std::nullopt},
        {"/media/me/Drive/ACME/Song", "/media/me/Drive/ACME"},
        {"/media/Drive/Song", std::nullopt},
        {"/run/media/me/Drive/Song", std::nullopt},
        {"/run/media/me/Drive/ACME/Song", "/run/media/me/Drive/ACME"},
        {"/mnt/Drive/Song", std::nullopt},
        {"/mnt/Drive/ACME/Song", "/mnt/Drive/ACME"},
        {"/srv/Clients/ACME/Song", "/srv/Clients/ACME"},
    };
    for (const auto& row : rows) EXPECT_EQ(ClientMemory::clientFolder(row.project, home), row.client) << row.project;

    // A mount point stands for a volume's root wherever it is.
    if (isMountPoint("/proc")) {
        EXPECT_EQ(ClientMemory::clientFolder("/proc/Song", home), std::nullopt);
    }
}

TEST(ClientMemory, RemembersAndRecallsByClientFolder)
{
    const fs::path acme = Places::music() / "Clients" / "ACME";
    const auto now = platform::WallTime{std::chrono::seconds{1'800'000'000}};
    ClientMemory memory;
    memory.remember(someSettings(), DeliveryTarget::sync, std::nullopt, acme / "First.logicx", now);
    ASSERT_EQ(memory.last.size(), 1u);
    EXPECT_TRUE(memory.last.contains((acme).string()));

    ExportSet::Settings later = someSettings();
    later.output = Output::master;
    const auto setID = ExportSet::ID::random();
    memory.remember(later, DeliveryTarget::mastering, setID, acme / "Second" / "Second.ptx", now + std::chrono::hours(1));
    ASSERT_EQ(memory.last.size(), 1u);

    const auto recalled = memory.recall(acme / "Third.logicx");
    ASSERT_TRUE(recalled);
    EXPECT_EQ(recalled->first, "ACME");
    EXPECT_EQ(recalled->second, (ClientMemory::Entry{DeliveryTarget::mastering, setID, later, now + std::chrono::hours(1)}));

    // Projects with no client are neither kept nor found.
    const ClientMemory before = memory;
    for (const fs::path& project : {Places::music() / "Loose.logicx", Places::home() / "Loose.logicx",
                                   fs::path("/media/me/Drive/Loose")}) {
        memory.remember(someSettings(), DeliveryTarget::release, std::nullopt, project, now);
        EXPECT_EQ(memory, before) << project;
        EXPECT_EQ(memory.recall(project), std::nullopt) << project;
    }
    EXPECT_EQ(memory.recall(Places::music() / "Clients" / "Other" / "Song.logicx"), std::nullopt);
}

TEST(ClientMemory, StoredForm)
{
    const auto when = Json::fromReferenceSeconds(800'000'000.25);
    ClientMemory memory;
    memory.last.insert_or_assign("/music/Clients/ACME", ClientMemory::Entry{DeliveryTarget::sync, std::nullopt, someSettings(), when});
    const auto setID = ExportSet::ID::random();
    memory.last.insert_or_assign("/music/Clients/Dex", ClientMemory::Entry{DeliveryTarget::trackouts, setID, someSettings(), when});

    const auto json = memory.toJson();
    ASSERT_TRUE(json);
    const auto& acme = (*json)["last"]["/music/Clients/ACME"];
    EXPECT_FALSE(acme.contains("setID"));
    EXPECT_EQ(acme["target"], "sync");
    EXPECT_EQ(acme["when"], 800'000'000.25);
    EXPECT_EQ((*json)["last"]["/music/Clients/Dex"]["setID"], setID.string());
    EXPECT_EQ(ClientMemory::fromJson(*json), memory);

    test::TempDir dir;
    SettingsStore store(dir / "settings.json");
    EXPECT_EQ(ClientMemory::stored(store), ClientMemory{});
    ASSERT_TRUE(memory.store(store));
    EXPECT_EQ(ClientMemory::stored(SettingsStore(dir / "settings.json")), memory);

    // A memory lacking "last", or an entry lacking what it needs, is not used.
    std::vector<Json::Value> broken{Json::Value::object(), Json::Value{{"last", Json::Value::array()}}};
    for (const char* key : {"when", "target", "settings"}) {
        Json::Value bad = *json;
        bad["last"]["/music/Clients/ACME"].erase(key);
        broken.push_back(bad);
    }
    Json::Value badID = *json;
    badID["last"]["/music/Clients/Dex"]["setID"] = "nope";
    broken.push_back(badID);
    Json::Value textWhen = *json;
    textWhen["last"]["/music/Clients/Dex"]["when"] = "yesterday";
    broken.push_back(textWhen);
    for (const auto& bad : broken) {
        EXPECT_EQ(ClientMemory::fromJson(bad), std::nullopt) << Json::dump(bad);
        ASSERT_TRUE(store.setValue("clientMemory", bad));
        EXPECT_EQ(ClientMemory::stored(store), ClientMemory{});
    }
}

}  // namespace
}  // namespace tavrel
