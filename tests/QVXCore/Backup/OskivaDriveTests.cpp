#include "QVXCore/Backup/OskivaDrive.h"
#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/UnixTime.h"

#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::OskivaDrive;

namespace {

Json::Value parsed(std::string_view text) { return *Json::parse(text); }

Version version(std::string id, std::int64_t number, std::vector<File> files = {}) {
    Version v;
    v.id = std::move(id);
    v.number = number;
    v.files = std::move(files);
    return v;
}

File file(std::string name, std::string hash, std::int64_t bytes = 1) {
    File f;
    f.name = std::move(name);
    f.hash = std::move(hash);
    f.bytes = bytes;
    return f;
}

}  // namespace

TEST(OskivaDriveRecords, SongOfIdAndTitleReadsDefaultsAndWritesTheListedKeys) {
    const Song song = songFromJSON(parsed(R"({"id":"s1","title":"Night Drive"})"));
    Song expected;
    expected.id = "s1";
    expected.title = "Night Drive";
    EXPECT_EQ(song, expected);

    const Json::Value written = toJSON(song);
    const Json::Value want = parsed(R"({"id":"s1","title":"Night Drive","daw":"","tempo":null,"key":null,
        "storage":"oskiva","people":[],"versions":[],"open_notes":{"prod":0,"mix":0},"has_lyrics":false})");
    EXPECT_EQ(written, want) << written.dump();
    EXPECT_EQ(songFromJSON(written), song);
}

TEST(OskivaDriveRecords, LenientSongKeysTakeTheirFallbacks) {
    struct Case {
        const char* members;
        bool hasLyrics;
        std::optional<double> tempo;
        Storage storage;
        std::size_t people;
    };
    const Case cases[] = {
        {R"("has_lyrics":true)", true, {}, Storage::oskiva, 0},
        {R"("has_lyrics":1)", true, {}, Storage::oskiva, 0},
        {R"("has_lyrics":7)", true, {}, Storage::oskiva, 0},
        {R"("has_lyrics":0)", false, {}, Storage::oskiva, 0},
        {R"("has_lyrics":"yes")", false, {}, Storage::oskiva, 0},
        {R"("tempo":"120")", false, {}, Storage::oskiva, 0},
        {R"("tempo":120)", false, 120.0, Storage::oskiva, 0},
        {R"("storage":"Dropbox")", false, {}, Storage::oskiva, 0},
        {R"("storage":"googleDrive")", false, {}, Storage::googleDrive, 0},
        {R"("people":["a",2,"b"])", false, {}, Storage::oskiva, 0},
        {R"("people":["a","b"])", false, {}, Storage::oskiva, 2},
        {R"("open_notes":"3","split":{"status":"out"})", false, {}, Storage::oskiva, 0},
    };
    for (const auto& c : cases) {
        const Song song = songFromJSON(parsed(std::string(R"({"id":"s","title":"t",)") + c.members + "}"));
        EXPECT_EQ(song.hasLyrics, c.hasLyrics) << c.members;
        EXPECT_EQ(song.tempo, c.tempo) << c.members;
        EXPECT_EQ(song.storage, c.storage) << c.members;
        EXPECT_EQ(song.people.size(), c.people) << c.members;
        EXPECT_FALSE(song.split) << c.members;
    }
}

TEST(OskivaDriveRecords, StrictKeysFailTheirRecordAndEveryRecordAroundIt) {
    const char* songsThatFail[] = {
        R"({"title":"t"})",
        R"({"id":"s","title":"t","daw":3})",
        R"({"id":"s","title":"t","versions":[{"id":"v","number":1,"created_at":"yesterday"}]})",
        R"({"id":"s","title":"t","versions":[{"id":"v","number":1,"files":[{"name":"a.wav","bytes":3}]}]})",
        R"({"id":"s","title":"t","versions":[{"id":"v","number":1,"files":[{"name":"a","hash":"h","bytes":1,"cloud_path":5}]}]})",
    };
    for (const char* text : songsThatFail) {
        EXPECT_THROW(songFromJSON(parsed(text)), SongJson::DecodeError) << text;
        const auto listing = parsed(std::string(R"({"songs":[{"id":"ok","title":"fine"},)") + text +
                                    R"(],"usage":{"bytes":1,"quota":2}})");
        EXPECT_THROW(listingFromJSON(listing), SongJson::DecodeError) << text;
    }
}

TEST(OskivaDriveRecords, VersionsReadLenientlyWhereTheyMay) {
    const Version v = versionFromJSON(parsed(R"({"id":"v","number":3,"to_do":"2",
        "listens":[{"who":"ana","times":2,"last":10},{"who":"bo","last":11}],
        "files":[{"name":"Kick.wav","hash":"h","bytes":5,"kind":"drum"}]})"));
    EXPECT_EQ(v.made, UnixTime::date(0));
    EXPECT_TRUE(v.listens.empty());  // one listen without "times" empties them all
    EXPECT_EQ(v.toDo, 0);
    ASSERT_EQ(v.files.size(), 1u);
    EXPECT_EQ(v.files[0].kind, File::Kind::other);

    const Json::Value written = toJSON(v);
    EXPECT_FALSE(written.contains("from"));
    EXPECT_TRUE(written["files"][0]["cloud_path"].is_null());
    EXPECT_EQ(versionFromJSON(written), v);
}

TEST(OskivaDriveRecords, ListingRoundTripsWithDatesAsSecondsSince1970) {
    Song song;
    song.id = "s";
    song.title = "t";
    song.updated = UnixTime::date(1700000000.5);
    song.projectKey = "k";
    song.split = SplitSheet::Summary{"out", 3, 1};
    Version v = version("v", 2, {file("Mix.wav", "h", 9)});
    v.made = UnixTime::date(1600000000);
    v.from = "studio";
    v.listens.push_back({"ana", 4, UnixTime::date(1650000000)});
    song.versions = {v};
    const Listing listing{{song}, {100, 1000}};
    const Json::Value written = toJSON(listing);
    EXPECT_EQ(written["songs"][0]["updated_at"], 1700000000.5);
    EXPECT_EQ(written["songs"][0]["versions"][0]["created_at"], 1600000000);
    EXPECT_EQ(listingFromJSON(written), listing);
}

TEST(OskivaDriveRecords, LatestAndEarlierVersionsPreferTheFirstOfEqualNumbers) {
    Song song;
    song.versions = {version("a", 2), version("b", 5), version("c", 5)};
    ASSERT_NE(song.latestVersion(), nullptr);
    EXPECT_EQ(song.latestVersion()->id, "b");
    EXPECT_EQ(Song{}.latestVersion(), nullptr);

    song.versions = {version("one", 1), version("two", 2), version("two again", 2)};
    EXPECT_EQ(song.versionBefore(version("x", 3))->id, "two");
    EXPECT_EQ(song.versionBefore(version("x", 1)), nullptr);

    song.daw = "Web";
    EXPECT_FALSE(song.isWeb());
    song.daw = "web";
    EXPECT_EQ(song.dawLabel(), "");
}

TEST(OskivaDriveRecords, StoredBytesCountEachContentOnce) {
    Song song;
    song.versions = {version("v1", 1, {file("a", "h", 10), file("b", "h", 10)}), version("v2", 2, {file("c", "k", 5)})};
    EXPECT_EQ(storedBytes({song}), (StoredBytes{15, 10}));
    EXPECT_EQ(storedBytes({}), (StoredBytes{0, 0}));
}

TEST(OskivaDriveComparison, NameKeysIgnoreCaseExtensionAndSeparators) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"Lead Vox.wav", "lead vox"}, {"lead_vox.wav", "lead vox"}, {"LEAD--VOX.aif", "lead vox"},
        {"Kick", "kick"},             {"v1.2 Mix.wav", "v1.2 mix"}, {"_-_ .wav", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nameKey(c.name), c.key) << c.name;
}

TEST(OskivaDriveComparison, SortsFilesIntoChangedAddedRemovedAndSame) {
    struct Case {
        const char* what;
        std::vector<File> older, newer;
        Change change;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"all new", {}, {file("A", "1"), file("B", "2")}, {{}, {"A", "B"}, {}, {}}},
        {"same content under another name", {file("Kick.wav", "h")}, {file("kick.aif", "h")}, {{}, {}, {}, {"kick.aif"}}},
        {"hash differs only in case", {file("Kick.wav", "abc")}, {file("kick.aif", "ABC")}, {{"kick.aif"}, {}, {}, {}}},
        {"one key, first older file counts",
         {file("Kick.wav", "one"), file("kick.aif", "two")},
         {file("KICK.wav", "two")},
         {{"KICK.wav"}, {}, {}, {}}},
        {"both older names removed", {file("A.wav", "1"), file("a.aif", "2")}, {file("B.wav", "3")}, {{}, {"B.wav"}, {"A.wav", "a.aif"}, {}}},
        {"separators", {file("Lead Vox.wav", "1")}, {file("lead_vox.wav", "1"), file("LEAD--VOX.aif", "2")},
         {{"LEAD--VOX.aif"}, {}, {}, {"lead_vox.wav"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Change::between(c.older, c.newer), c.change) << c.what;
    EXPECT_TRUE((Change{{}, {}, {}, {"x"}}.isEmpty()));
    EXPECT_FALSE((Change{{}, {}, {"x"}, {}}.isEmpty()));
}
