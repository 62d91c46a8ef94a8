#include <gtest/gtest.h>

#include "Platform/System/Clock.h"
#include "QVXCore/Audio/SoundItem.h"
#include "QVXCore/Hub/IndexCache.h"
#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

SoundItem sound(std::string name, SoundKind kind, TrackRole role, std::optional<std::string> key = std::nullopt) {
    SoundItem item;
    item.path = "/s/" + name + ".wav";
    item.name = std::move(name);
    item.kind = kind;
    item.role = role;
    item.key = std::move(key);
    return item;
}

TEST(HubCatalog, EntriesKeepOneShotsAndLoopsWithSharpKeys) {
    auto loop = sound("Keys 120", SoundKind::loop, TrackRole::keys, "Bbm");
    loop.tempo = 120;
    loop.duration = 8;
    const auto entries = OskivaHub::entries({sound("Kick 01", SoundKind::oneShot, TrackRole::kick, "no key"), loop,
                                             sound("Beat", SoundKind::midi, TrackRole::drums),
                                             sound("Pad", SoundKind::preset, TrackRole::pad)});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].jsonObject(), (Json::Value{{"name", "Kick 01"}, {"path", "/s/Kick 01.wav"},
                                                    {"kind", "one_shot"}, {"role", "kick"}, {"family", "drums"}}));
    EXPECT_EQ(entries[1].key, "A# minor");
    EXPECT_EQ(entries[1].jsonObject()["tempo"], 120);
    EXPECT_EQ(entries[1].jsonObject()["seconds"], 8);
}

TEST(HubCatalog, WrittenAndReadBack) {
    platform::ScopedManualClock clock;
    test::TempDir temp;
    const fs::path folder = temp / "hub";
    ASSERT_TRUE(OskivaHub::writeCatalog({}, folder));
    const auto empty = OskivaHub::readCatalog(folder);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_EQ(Json::parse(*Files::read(OskivaHub::catalogURL(folder)))->at("writtenAt"), "2027-01-15T08:00:00Z");

    const auto entries = OskivaHub::entries({sound("Kick", SoundKind::oneShot, TrackRole::kick, "C")});
    ASSERT_TRUE(OskivaHub::writeCatalog(entries, folder));
    EXPECT_EQ(OskivaHub::readCatalog(folder)->entries, entries);

    struct Case {
        const char* name;
        const char* text;
        bool reads;
    };
    const std::vector<Case> cases{
        {"no writtenBy", R"({"version":1,"writtenAt":"2025-03-01T18:04:09Z","entries":[]})", false},
        {"an entry without family",
         R"({"version":1,"writtenBy":"T","writtenAt":"2025-03-01T18:04:09Z","entries":[{"name":"a","path":"p","kind":"loop","role":"keys"}]})",
         false},
        {"a fraction of a second", R"({"version":1,"writtenBy":"T","writtenAt":"2025-03-01T18:04:09.5Z","entries":[]})",
         false},
        {"a year the clock cannot hold", R"({"version":1,"writtenBy":"T","writtenAt":"4050-04-01T18:04:09Z","entries":[]})",
         false},
        {"no key, tempo or seconds",
         R"({"version":1,"writtenBy":"T","writtenAt":"2025-03-01T18:04:09Z","entries":[{"name":"a","path":"p","kind":"loop","role":"keys","family":"instrument","extra":1}]})",
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(OskivaHub::decodeCatalog(c.text).has_value(), c.reads) << c.name;
}

TEST(HubCatalog, Search) {
    const auto entries = OskivaHub::entries({sound("Crack", SoundKind::oneShot, TrackRole::snare),
                                             sound("Big Kick", SoundKind::oneShot, TrackRole::kick),
                                             sound("Kick Loop", SoundKind::loop, TrackRole::kick),
                                             sound("big\tkick", SoundKind::oneShot, TrackRole::kick)});
    const auto names = [&](std::optional<std::string> text, std::optional<std::string> kind,
                           std::optional<std::string> family, std::int64_t limit = 200) {
        std::vector<std::string> result;
        for (const auto& e : OskivaHub::search(entries, text, kind, family, limit)) result.push_back(e.name);
        return result;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("SNARE", {}, {}), Names{"Crack"});
    EXPECT_EQ(names("big  kick", {}, {}), (Names{"Big Kick", "big\tkick"}));
    EXPECT_EQ(names("big\tkick", {}, {}), (Names{"big\tkick"}));
    EXPECT_EQ(names({}, "Loop", {}), Names{});
    EXPECT_EQ(names({}, "loop", {}), Names{"Kick Loop"});
    EXPECT_EQ(names("kick", "", "drums", 2), (Names{"Big Kick", "Kick Loop"}));
    EXPECT_EQ(names({}, {}, {}, 0), Names{});
}

struct Row {
    std::string name;
    int size = 0;
    bool operator==(const Row&) const = default;
};
void to_json(Json::Value& json, const Row& row) { json = Json::Value{{"name", row.name}, {"size", row.size}}; }
void from_json(const Json::Value& json, Row& row) {
    row.name = json.at("name").get<std::string>();
    row.size = json.at("size").get<int>();
}

TEST(IndexCache, KeyedList) {
    IndexCache<Row> cache(std::string_view("plugins-cache"));
    EXPECT_EQ(cache.file(), Places::productSupport() / "plugins-cache.json");
    EXPECT_FALSE(cache.load("k"));
    cache.save("k", {{"b", 2}, {"a", 1}});
    EXPECT_EQ(cache.load("k"), (std::vector<Row>{{"b", 2}, {"a", 1}}));
    EXPECT_FALSE(cache.load("K"));
    EXPECT_TRUE(fs::exists(cache.file()));
    cache.save("empty", {});
    EXPECT_EQ(cache.load("empty"), std::vector<Row>{});
    // Items of an older form that no longer decode.
    ASSERT_TRUE(Files::writeAtomically(cache.file(), R"({"key":"k","items":[{"name":"a"}]})"));
    EXPECT_FALSE(cache.load("k"));
    cache.clear();
    cache.clear();
    EXPECT_FALSE(cache.load("k"));
}

}  // namespace
}  // namespace tavrel
