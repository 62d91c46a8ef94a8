#include "QVXCore/Audio/SoundLibrary.h"

#include "AudioModelsSupport.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

SoundItem plainItem() {
    return SoundItem("/s/Kick.wav", "Kick", "wav", "s", SoundKind::oneShot, TrackRole::kick, {}, {}, {}, 12,
                     Json::fromReferenceSeconds(700000000));
}

TEST(SoundItemTest, AbsentOptionalsLeaveNoKeysAndReadBackEqual) {
    const SoundItem item = plainItem();
    EXPECT_EQ(encodeItem(item),
              R"({"path":"/s/Kick.wav","name":"Kick","fileExtension":"wav","pack":"s","kind":"one_shot",)"
              R"("role":"kick","bytes":12,"modified":700000000})");
    auto back = SoundLibraryStore::decodeIndex("[" + encodeItem(item) + "]");
    ASSERT_TRUE(back);
    EXPECT_THAT(*back, ElementsAre(item));

    SoundItem full = item;
    full.tempo = 120;
    full.key = "F#m";
    full.duration = 1.5;
    full.roleHeard = true;
    full.heardConfidence = 0.75;
    EXPECT_THAT(*SoundLibraryStore::decodeIndex(SoundLibraryStore::encodeIndex({full, item})), ElementsAre(full, item));
    EXPECT_EQ(full.musicalKey(), MusicalKey(6, true));
    full.key = "F#m7";
    EXPECT_EQ(full.musicalKey(), std::nullopt);
    EXPECT_EQ(item.musicalKey(), std::nullopt);
}

TEST(SoundItemTest, AnUnknownKindOrRoleOrAMissingKeyFailsTheDocument) {
    const std::string good = encodeItem(plainItem());
    for (auto [from, to] : {std::pair<std::string, std::string>{"\"one_shot\"", "\"sample\""},
                            {"\"kick\"", "\"kickdrum\""}, {"\"pack\":\"s\",", ""}}) {
        std::string bad = good;
        bad.replace(bad.find(from), from.size(), to);
        EXPECT_EQ(SoundLibraryStore::decodeIndex("[" + good + "," + bad + "]"), std::nullopt) << to;
    }
    EXPECT_EQ(soundKindFromRawValue("one_shot"), SoundKind::oneShot);
    EXPECT_EQ(soundKindFromRawValue("One_Shot"), std::nullopt);
}

TEST(SoundItemTest, LoopsAndOneShotsAreToldByWordsThenByTempoAndLength) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::optional<int> tempo;
        std::optional<double> duration;
        SoundKind kind;
    };
    const std::vector<Case> cases = {
        {"Snare_Loop_One_Shot", {}, {}, {}, SoundKind::oneShot},
        {"Hit", {"Drum Loops"}, {}, {}, SoundKind::loop},
        {"Loop 3", {"One Shots"}, {}, {}, SoundKind::oneShot},
        {"kick_120", {}, 120, 2.0, SoundKind::loop},
        {"kick_120", {}, 120, 1.5, SoundKind::loop},
        {"kick_120", {}, 120, 1.4, SoundKind::oneShot},
        {"kick_120", {}, 120, std::nullopt, SoundKind::oneShot},
        {"kick", {}, std::nullopt, 4.0, SoundKind::oneShot},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundLibraryIndexer::audioKind(c.name, c.folders, c.tempo, c.duration), c.kind) << c.name;
}

class SoundLibraryTest : public ::testing::Test {
protected:
    void touch(const std::string& relative, const std::string& bytes = "x") { test::writeFile(root / relative, bytes); }
    void wav(const std::string& relative, double seconds = 0.1) {
        fs::create_directories((root / relative).parent_path());
        ASSERT_TRUE(test::writeAudio(root / relative, test::audioFormat(8000, 1, 16),
                                     static_cast<int64_t>(seconds * 8000), test::constant(0.1f)));
    }
    std::map<std::string, SoundItem> byName(const std::vector<SoundItem>& items) {
        std::map<std::string, SoundItem> out;
        for (const auto& item : items) out.emplace(fs::path(item.path).filename().string(), item);
        return out;
    }
    std::vector<SoundItem> scan(const std::map<std::string, SoundItem>& previous = {}, bool measure = true) {
        return SoundLibraryIndexer::scan(root, previous, measure, nullptr, nullptr);
    }

    test::TempDir dir;
    fs::path root = dir / "Samples";
};

TEST_F(SoundLibraryTest, ItemsTakeTheirPackAndRoleFromTheirFolders) {
    wav("Drums/Kicks/Punch 01.wav");
    wav("Loose.wav");
    touch("Keys/Lead.patch/Contents/Inner.wav");
    touch("Plugins/Synth.component/Contents/Hidden.wav");
    touch("Projects/Song.logicx/Media/Take.wav");
    touch("._Kick.wav");
    touch(".hidden.wav");
    touch("Kick.WAV");
    touch("notes.txt");
    touch("Set.als");
    touch("Grooves/Beat.mid");
    fs::create_directories(root / ".cache");
    touch(".cache/Inside.wav");

    const auto items = byName(scan());
    std::vector<std::string> names;
    for (const auto& [name, item] : items) names.push_back(name);
    EXPECT_THAT(names, UnorderedElementsAre("Punch 01.wav", "Loose.wav", "Lead.patch", "Kick.WAV", "Beat.mid"));

    const SoundItem& punch = items.at("Punch 01.wav");
    EXPECT_EQ(punch.pack, "Drums");
    EXPECT_EQ(punch.name, "Punch 01");
    EXPECT_EQ(punch.role, TrackRole::kick);
    EXPECT_NEAR(punch.duration.value_or(0), 0.1, 1e-9);
    EXPECT_EQ(punch.path, (root / "Drums/Kicks/Punch 01.wav").string());
    EXPECT_EQ(items.at("Loose.wav").pack, "Samples");
    EXPECT_EQ(items.at("Lead.patch").kind, SoundKind::preset);
    EXPECT_EQ(items.at("Kick.WAV").fileExtension, "wav");
    EXPECT_EQ(items.at("Kick.WAV").duration, std::nullopt) << "not audio inside";
    EXPECT_EQ(items.at("Beat.mid").kind, SoundKind::midi);
    EXPECT_EQ(items.at("Beat.mid").duration, std::nullopt);
    EXPECT_TRUE(SoundLibraryIndexer::scan(dir / "missing", {}, true, nullptr, nullptr).empty());
}

TEST_F(SoundLibraryTest, FoldersNameRolesInTheSingularToo) {
    EXPECT_EQ(SoundLibraryIndexer::roleFromFolder("Kicks"), TrackRole::kick);
    EXPECT_EQ(SoundLibraryIndexer::roleFromFolder("Open Hats"), TrackRole::openHat);
    EXPECT_EQ(SoundLibraryIndexer::roleFromFolder("Bass"), TrackRole::bass);
    EXPECT_EQ(SoundLibraryIndexer::roleFromFolder("Vintage Stuff"), TrackRole::unknown);
}

TEST_F(SoundLibraryTest, ARescanRebuildsOnlyTheFilesThatChanged) {
    wav("Pack/Mystery A.wav");
    wav("Pack/Mystery B.wav");
    auto first = byName(scan());
    std::map<std::string, SoundItem> previous;
    for (auto& [name, item] : first) {
        item.role = TrackRole::pad;  // as if heard
        item.roleHeard = true;
        item.heardConfidence = 0.8;
        previous.emplace(item.path, item);
    }
    wav("Pack/Mystery B.wav", 0.2);  // a new size
    const auto second = byName(scan(previous));
    EXPECT_EQ(second.at("Mystery A.wav"), previous.at((root / "Pack/Mystery A.wav").string()));
    EXPECT_EQ(second.at("Mystery B.wav").role, TrackRole::unknown);
    EXPECT_EQ(second.at("Mystery B.wav").heardConfidence, std::nullopt);
    EXPECT_NEAR(second.at("Mystery B.wav").duration.value_or(0), 0.2, 1e-9);
}

TEST_F(SoundLibraryTest, ProgressEveryTwoHundredAndFiftyAndAStopReturnsWhatThereIs) {
    for (int i = 0; i < 249; ++i) touch("Many/" + std::to_string(i) + ".mid");
    std::vector<int> calls;
    const auto progress = [&](int count) { calls.push_back(count); };
    EXPECT_EQ(SoundLibraryIndexer::scan(root, {}, false, progress, nullptr).size(), 249u);
    EXPECT_TRUE(calls.empty());
    touch("Many/last.mid");
    EXPECT_EQ(SoundLibraryIndexer::scan(root, {}, false, progress, nullptr).size(), 250u);
    EXPECT_THAT(calls, ElementsAre(250));
    EXPECT_TRUE(SoundLibraryIndexer::scan(root, {}, false, progress, [] { return true; }).empty());
}

TEST_F(SoundLibraryTest, ADroppedFileIsAnItemOnlyWhenItIsReadableAudio) {
    wav("Drop/Thing.wav", 0.5);
    auto item = SoundLibraryIndexer::item(root / "Drop/Thing.wav");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->pack, "dropped");
    EXPECT_NEAR(item->duration.value_or(0), 0.5, 1e-9);
    touch("Drop/Beat.mid");
    touch("Drop/Broken.wav", "nope");
    EXPECT_EQ(SoundLibraryIndexer::item(root / "Drop/Beat.mid"), std::nullopt);
    EXPECT_EQ(SoundLibraryIndexer::item(root / "Drop/Broken.wav"), std::nullopt);
    fs::create_directories(root / "Folder.wav");
    EXPECT_EQ(SoundLibraryIndexer::item(root / "Folder.wav"), std::nullopt);
}

TEST_F(SoundLibraryTest, TheStoreKeepsItsThreeFiles) {
    SoundLibraryStore store(dir / "Store");
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(store.sources().empty());
    EXPECT_TRUE(store.favorites().empty());
    SoundItem heard = plainItem();
    heard.heardConfidence = 0.3;
    store.save({plainItem(), heard});
    store.setSources({"/b", "/a"});
    store.setFavorites({"/s/Kick.wav", "/s/Snare.wav"});
    EXPECT_THAT(store.load(), ElementsAre(plainItem(), heard));
    EXPECT_THAT(store.sources(), ElementsAre("/b", "/a"));
    EXPECT_EQ(store.favorites(), (std::set<std::string>{"/s/Kick.wav", "/s/Snare.wav"}));

    // A damaged index reads as an empty one; the other files are untouched.
    test::writeFile(dir / "Store" / "index.json", R"([{"path":"/x"}])");
    EXPECT_TRUE(store.load().empty());
    EXPECT_THAT(store.sources(), ElementsAre("/b", "/a"));

    SoundLibraryStore standard;
    EXPECT_EQ(standard.directory(), Places::projectSupport() / "Sounds");
    EXPECT_TRUE(fs::is_directory(standard.directory()));
}

}  // namespace
}  // namespace tavrel
