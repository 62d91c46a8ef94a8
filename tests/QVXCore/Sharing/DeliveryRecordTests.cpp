#include "QVXCore/Sharing/Delivery.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace tavrel {
namespace {

using Kind = Delivery::File::Kind;
const platform::WallTime day0 = Json::fromReferenceSeconds(700000000);

Delivery record(std::string project, platform::WallTime at) {
    Delivery delivery;
    delivery.id = "0F8E2D4C-1B3A-4E5F-8A9B-C0D1E2F3A4B5";
    delivery.project = std::move(project);
    delivery.at = at;
    return delivery;
}

TEST(DeliveryRecord, FileKindByFolderAndExtension) {
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases{
        {"master/mix.WAV", Kind::mix},       {"Master/mix.wav", Kind::stem},    {"master/notes.txt", std::nullopt},
        {"master/README", std::nullopt},     {"mix/master/song.wav", Kind::stem}, {"stems/Kick.flac", Kind::stem},
        {"Song.aiff", Kind::stem},           {"master.d/x.wav", Kind::stem},    {"master/v1.2/mix", std::nullopt}};
    for (const auto& [path, kind] : cases) EXPECT_EQ(Delivery::fileKind(path), kind) << path;
}

TEST(DeliveryRecord, FullRecordRoundTripsInBothDateForms) {
    auto full = record("Song", day0);
    full.target = "mix engineer";
    full.folder = "https://www.dropbox.com/home/Deliveries/Song";
    full.files = {{"Song", Kind::mix, "https://example.test/a"}, {"Kick", Kind::stem, std::nullopt}};
    full.format = "48 kHz · 24-bit WAV";
    full.tempo = 121.5;
    full.key = "F# minor";
    full.loudness = -9.25;
    full.truePeak = -1;
    full.warnings = {"Bass clips at 1:02."};
    for (auto form : {Delivery::DateForm::referenceSeconds, Delivery::DateForm::iso8601}) {
        const auto json = full.toJSON(form);
        EXPECT_EQ(Delivery::fromJSON(Json::parse(Json::dump(json)).value(), form), full);
    }
    EXPECT_EQ(full.toJSON()["at"], 700000000);
    EXPECT_EQ(full.toJSON(Delivery::DateForm::iso8601)["at"], "2023-03-08T20:26:40Z");
    EXPECT_FALSE(full.toJSON()["files"][1].contains("link"));
}

TEST(DeliveryRecord, OptionalKeysAreLeftOutAndReadAsNone) {
    const auto bare = record("Song", day0);
    const auto json = bare.toJSON();
    for (const char* key : {"target", "folder", "format", "tempo", "key", "loudness", "truePeak"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(Delivery::fromJSON(json), bare);
}

TEST(DeliveryRecord, UnreadableRecords) {
    const auto good = record("Song", day0).toJSON();
    const std::vector<std::pair<std::string, std::function<void(Json::Value&)>>> cases{
        {"no warnings", [](Json::Value& j) { j.erase("warnings"); }},
        {"no files", [](Json::Value& j) { j.erase("files"); }},
        {"no at", [](Json::Value& j) { j.erase("at"); }},
        {"kind master", [](Json::Value& j) { j["files"] = {{{"name", "A"}, {"kind", "master"}}}; }},
        {"file without name", [](Json::Value& j) { j["files"] = {{{"kind", "mix"}}}; }},
        {"id not a UUID", [](Json::Value& j) { j["id"] = "song-1"; }},
        {"tempo as text", [](Json::Value& j) { j["tempo"] = "120"; }},
        {"at as text in seconds form", [](Json::Value& j) { j["at"] = "2023-03-08T20:26:40Z"; }},
        {"at out of range", [](Json::Value& j) { j["at"] = 1e300; }},
        {"warning not text", [](Json::Value& j) { j["warnings"] = {1}; }},
    };
    for (const auto& [name, change] : cases) {
        auto json = good;
        change(json);
        EXPECT_FALSE(Delivery::fromJSON(json)) << name;
    }
    EXPECT_TRUE(Delivery::fromJSON(good));
    EXPECT_FALSE(Delivery::fromJSON(good, Delivery::DateForm::iso8601));
}

TEST(DeliveryRecord, MergedPutsNewestFirstAndKeepsTheLimit) {
    std::vector<Delivery> kept;
    for (int i = 0; i < 20; ++i) kept.push_back(record(fmt::format("kept {}", i), day0 - std::chrono::hours(i)));
    const std::vector<Delivery> fresh{record("a", day0 + std::chrono::hours(1)), record("b", day0 + std::chrono::hours(3)),
                                      record("c", day0 + std::chrono::hours(1)), record("d", day0 + std::chrono::hours(2))};
    const auto list = Delivery::merged(fresh, kept, 20);
    ASSERT_EQ(list.size(), 20u);
    std::vector<std::string> names;
    for (const auto& d : list) names.push_back(d.project);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"b", "d", "a", "c", "kept 0"}));
    EXPECT_EQ(names.back(), "kept 15");

    // Nothing new: the kept list is only cut, never re-sorted.
    std::vector<Delivery> unsorted{record("old", day0), record("new", day0 + std::chrono::hours(5)), record("x", day0)};
    const auto cut = Delivery::merged({}, unsorted, 2);
    EXPECT_EQ(cut, (std::vector<Delivery>{unsorted[0], unsorted[1]}));
    EXPECT_TRUE(Delivery::merged(fresh, kept, 0).empty());
}

}  // namespace
}  // namespace tavrel
