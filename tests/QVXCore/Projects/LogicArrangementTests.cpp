// Reading the regions of a saved Logic project: the header's tempo check,
// the chunk scan, the region tables and events, the choice of alternative,
// the playable regions of a track, and the real bundles of the shared corpus.

#include "QVXCore/Projects/LogicArrangement.h"

#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Region = LogicArrangement::Region;

// A region event of an event sequence.
struct Event {
    uint32_t position = 34560;
    uint16_t track = 1;
    uint32_t region = 1;
    uint32_t file = 1;
    bool muted = false;
    uint8_t flags = 0x00;  // byte 1 of the event
};

// Builds a project data file by hand: a header with the two tempo fields,
// then chunks appended one after the other.
class ProjectData {
public:
    explicit ProjectData(uint32_t tempo = 1'200'000) : ProjectData(tempo, tempo) {}
    ProjectData(uint32_t tempo, uint32_t tempoCopy, std::size_t headerBytes = 200) {
        bytes.assign(headerBytes, '\0');
        if (headerBytes >= 178) {
            put(170, tempo, 4);
            put(174, tempoCopy, 4);
        }
    }

    // A chunk header with its payload; gives the chunk's offset.
    std::size_t chunk(std::string_view storedTag, uint32_t id1, uint32_t id2, const std::string& payload,
                      uint8_t byte21 = 0xFF, uint8_t byte26 = 1) {
        return chunkOfSize(storedTag, id1, id2, payload, uint32_t(payload.size()), byte21, byte26);
    }
    std::size_t chunkOfSize(std::string_view storedTag, uint32_t id1, uint32_t id2, const std::string& payload,
                            uint32_t size, uint8_t byte21 = 0xFF, uint8_t byte26 = 1) {
        const std::size_t at = bytes.size();
        bytes.append(32, '\0');
        bytes.replace(at, 4, storedTag);
        put(at + 10, id1, 4);
        put(at + 14, id2, 4);
        for (std::size_t i = 18; i <= 20; ++i) bytes[at + i] = char(0xFF);
        bytes[at + 21] = char(byte21);
        bytes[at + 22] = 2;
        bytes[at + 26] = char(byte26);
        put(at + 28, size, 4);
        bytes += payload;
        return at;
    }

    // An audio file chunk naming the file in UTF-16 code units; `units`
    // overrides the stored length.
    void audioFile(uint32_t id, const std::u16string& name, std::optional<uint16_t> units = std::nullopt) {
        std::string payload(14, '\0');
        putInto(payload, 12, units.value_or(uint16_t(name.size())), 2);
        for (char16_t unit : name) {
            payload += char(unit & 0xFF);
            payload += char(unit >> 8);
        }
        chunk("lFuA", id, 0, payload);
    }

    void audioRegion(uint32_t file, uint32_t region, int64_t offset, int64_t length) {
        std::string payload(80, '\0');
        putInto(payload, 10, uint64_t(offset), 8);
        putInto(payload, 26, uint64_t(length), 8);
        chunk("gRuA", file, region, payload);
    }

    // One event sequence; the events lie 48 bytes apart from the first slot,
    // with the room the last one needs behind it.
    std::size_t events(const std::vector<Event>& list) {
        std::string payload(4, '\0');
        for (const auto& event : list) {
            std::string slot(48, '\0');
            slot[0] = 0x24;
            slot[1] = char(event.flags);
            putInto(slot, 4, event.position, 4);
            slot[12] = event.muted ? 1 : 0;
            putInto(slot, 20, event.track, 2);
            slot[23] = char(0x89);
            putInto(slot, 40, event.region, 4);
            putInto(slot, 44, event.file, 4);
            payload += slot;
        }
        payload.append(32, '\0');
        return chunk("qSvE", 0, 0, payload);
    }

    void song() { chunk("gnoS", 0, 0, std::string(8, '\0')); }

    std::string bytes;

private:
    static void putInto(std::string& target, std::size_t at, uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) target[at + i] = char((value >> (8 * i)) & 0xFF);
    }
    void put(std::size_t at, uint64_t value, std::size_t width) { putInto(bytes, at, value, width); }
};

const fs::path audioFolder = "/Projects/Song.logicx/Media/Audio Files";

std::vector<std::string> tagsOf(const std::vector<LogicArrangement::Object>& objects) {
    std::vector<std::string> tags;
    for (const auto& object : objects) tags.push_back(object.tag);
    return tags;
}

TEST(LogicArrangementTest, TheHeaderTempoMustBeRepeatedAndInRange) {
    const struct {
        const char* what;
        std::size_t size;
        uint32_t tempo, copy;
        std::optional<double> expected;
    } cases[] = {
        {"178 bytes are too short even with equal fields", 178, 1'200'000, 1'200'000, std::nullopt},
        {"179 bytes carry a header", 179, 1'200'000, 1'200'000, 120.0},
        {"fields that differ by one", 200, 1'200'000, 1'200'001, std::nullopt},
        {"zero", 200, 0, 0, std::nullopt},
        {"ten million", 200, 10'000'000, 10'000'000, std::nullopt},
        {"the highest allowed", 200, 9'999'999, 9'999'999, 999.9999},
        {"the lowest allowed", 200, 1, 1, 0.0001},
    };
    for (const auto& c : cases) {
        ProjectData data(c.tempo, c.copy, 200);
        data.bytes.resize(c.size);
        const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
        ASSERT_EQ(arrangement.has_value(), c.expected.has_value()) << c.what;
        if (!arrangement) continue;
        EXPECT_DOUBLE_EQ(arrangement->tempo, *c.expected) << c.what;
        EXPECT_THAT(arrangement->tracks, IsEmpty()) << c.what;
        EXPECT_FALSE(arrangement->saved.has_value()) << c.what;
    }
    EXPECT_FALSE(LogicArrangement::parse("", audioFolder).has_value());
}

TEST(LogicArrangementTest, TheScanFindsHeadersByTagAndSignatureOnly) {
    ProjectData empty(1, 1, 0);
    empty.chunk("lFuA", 5, 6, "");
    ASSERT_EQ(empty.bytes.size(), 32u);
    EXPECT_THAT(LogicArrangement::objects(empty.bytes), ElementsAre(LogicArrangement::Object{"AuFl", 0, 5, 6, 0}));
    EXPECT_THAT(LogicArrangement::objects(empty.bytes.substr(0, 31)), IsEmpty());

    const struct {
        const char* what;
        std::string_view tag;
        uint8_t byte21, byte26;
        bool found;
    } cases[] = {
        {"byte 21 may be 0x7F", "gRuA", 0x7F, 1, true},    {"byte 26 may be 2", "gRuA", 0xFF, 2, true},
        {"byte 26 of 0", "gRuA", 0xFF, 0, false},          {"byte 26 of 3", "gRuA", 0xFF, 3, false},
        {"byte 21 of 0x7E", "gRuA", 0x7E, 1, false},       {"a tag in reading order", "AuFl", 0xFF, 1, false},
        {"a tag of another kind", "gaTx", 0xFF, 1, false},
    };
    for (const auto& c : cases) {
        ProjectData data(1, 1, 7);
        data.chunk(c.tag, 1, 2, std::string(40, '\0'), c.byte21, c.byte26);
        EXPECT_EQ(LogicArrangement::objects(data.bytes).size(), c.found ? 1u : 0u) << c.what;
    }
}

TEST(LogicArrangementTest, OverlappingHeadersAreBothListedAndTheSecondSongEndsTheScan) {
    // A second header starting at byte 28 of the first, inside its size field.
    ProjectData overlap(1, 1, 3);
    const std::size_t first = overlap.chunk("qSvE", 1, 0, "");
    overlap.bytes.resize(first + 28);
    overlap.chunk("lFuA", 2, 0, "");
    const auto overlapping = LogicArrangement::objects(overlap.bytes);
    ASSERT_THAT(overlapping, SizeIs(2));
    EXPECT_EQ(overlapping[0].offset, first);
    EXPECT_EQ(overlapping[1].offset, first + 28);
    EXPECT_EQ(overlapping[0].size, 0x4175466Cu);  // the bytes "lFuA" read as the size

    ProjectData data;
    data.audioFile(1, u"A.wav");
    data.song();
    data.audioFile(2, u"B.wav");
    data.song();
    data.audioFile(3, u"C.wav");
    const auto objects = LogicArrangement::objects(data.bytes);
    EXPECT_THAT(tagsOf(objects), ElementsAre("AuFl", "Song", "AuFl"));
    EXPECT_EQ(objects.back().id1, 2u);
}

TEST(LogicArrangementTest, RegionEventsBecomeTimedRegionsOfTheirTracks) {
    ProjectData data;  // 120 beats per minute
    data.audioFile(7, u"Kick.wav");
    data.audioFile(8, u"\u5927\u98CE.wav");
    data.audioRegion(7, 1, 100, 2000);
    data.audioRegion(7, 2, -5, 3000);
    data.audioRegion(8, 1, 0, 44100);
    data.events({
        {.position = 35520, .track = 3, .region = 1, .file = 7},
        {.position = 34560, .track = 3, .region = 2, .file = 7, .flags = 0x40},
        {.position = 33600, .track = 9, .region = 1, .file = 8, .muted = true},
        {.position = 40000, .track = 3, .region = 1, .file = 7, .flags = 0x41},  // not a region event
        {.position = 40000, .track = 3, .region = 9, .file = 7},                 // no such region
        {.position = 40000, .track = 3, .region = 1, .file = 5},                 // no such file
    });
    const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
    ASSERT_TRUE(arrangement.has_value());
    EXPECT_EQ(arrangement->tracks, (std::map<int, std::vector<Region>>{
                                       {3,
                                        {Region(0.0, audioFolder / "Kick.wav", -5, 3000, false),
                                         Region(0.5, audioFolder / "Kick.wav", 100, 2000, false)}},
                                       {9, {Region(-0.5, audioFolder / "\u5927\u98CE.wav", 0, 44100, true)}},
                                   }));
}

TEST(LogicArrangementTest, StartsFollowTheTempoAndEqualStartsKeepTheirOrder) {
    ProjectData data(600'000);  // 60 beats per minute
    data.audioFile(1, u"A.wav");
    data.audioFile(2, u"B.wav");
    data.audioRegion(1, 1, 0, 10);
    data.audioRegion(2, 1, 0, 20);
    data.events({{.position = 36480, .region = 1, .file = 2}, {.position = 33600, .region = 1, .file = 1}});
    data.events({{.position = 36480, .region = 1, .file = 1}});
    const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
    ASSERT_TRUE(arrangement.has_value());
    EXPECT_THAT(arrangement->tracks.at(1), ElementsAre(Region(-1.0, audioFolder / "A.wav", 0, 10, false),
                                                       Region(2.0, audioFolder / "B.wav", 0, 20, false),
                                                       Region(2.0, audioFolder / "A.wav", 0, 10, false)));
}

TEST(LogicArrangementTest, AudioFileNamesThatAreUnusableLeaveTheirRegionsOut) {
    const struct {
        const char* what;
        std::u16string name;
        std::optional<uint16_t> units;
        bool kept;
    } cases[] = {
        {"a name of 1024 units", std::u16string(1024, u'x'), std::nullopt, true},
        {"a length of 0", u"A.wav", 0, false},
        {"a length of 1025", std::u16string(1025, u'x'), std::nullopt, false},
        {"a name running past the end of the file", u"A.wav", 900, false},
        {"an unpaired surrogate", std::u16string(u"A") + char16_t(0xD800) + u".wav", std::nullopt, false},
        {"a name leading out of the audio folder", u"../../secret.wav", std::nullopt, false},
        {"a name with a separator", u"Sub/A.wav", std::nullopt, false},
    };
    for (const auto& c : cases) {
        ProjectData data;
        data.audioRegion(1, 1, 0, 10);
        data.events({{.region = 1, .file = 1}});
        data.audioFile(1, c.name, c.units);  // after the events, so a length past the end runs off the file
        const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
        ASSERT_TRUE(arrangement.has_value()) << c.what;
        EXPECT_EQ(arrangement->tracks.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(LogicArrangementTest, ALaterUndecodableNameRemovesTheEarlierOneAndLaterEntriesReplaceEarlier) {
    ProjectData data;
    data.audioFile(1, u"Old.wav");
    data.audioFile(1, std::u16string(1, char16_t(0xDC00)));
    data.audioFile(2, u"First.wav");
    data.audioFile(2, u"Second.wav");
    data.audioRegion(1, 1, 0, 10);
    data.audioRegion(2, 1, 0, 10);
    data.audioRegion(2, 1, 7, 70);
    data.events({{.track = 1, .region = 1, .file = 1}, {.track = 2, .region = 1, .file = 2}});
    const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
    ASSERT_TRUE(arrangement.has_value());
    EXPECT_EQ(arrangement->tracks,
              (std::map<int, std::vector<Region>>{{2, {Region(0.0, audioFolder / "Second.wav", 7, 70, false)}}}));
}

TEST(LogicArrangementTest, ShortChunksAreSkippedAndASequenceEndsAtTheEndOfTheFile) {
    // A region chunk cut short by the end of the file is not usable.
    ProjectData cut;
    cut.audioFile(1, u"A.wav");
    cut.events({{.region = 1, .file = 1}});
    cut.audioRegion(1, 1, 0, 10);
    cut.bytes.resize(cut.bytes.size() - 1);
    const auto withoutRegion = LogicArrangement::parse(cut.bytes, audioFolder);
    ASSERT_TRUE(withoutRegion.has_value());
    EXPECT_THAT(withoutRegion->tracks, IsEmpty());

    // A sequence whose size runs past the end is read up to the end; one
    // that ends before its first slot has room has no events.
    for (const auto& [size, found] : std::vector<std::pair<uint32_t, bool>>{{0xFFFFFFFF, true}, {83, false}}) {
        ProjectData data;
        data.audioFile(1, u"A.wav");
        data.audioRegion(1, 1, 0, 10);
        const std::size_t at = data.events({{.region = 1, .file = 1}});
        for (std::size_t i = 0; i < 4; ++i) data.bytes[at + 28 + i] = char((size >> (8 * i)) & 0xFF);
        const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
        ASSERT_TRUE(arrangement.has_value());
        EXPECT_EQ(arrangement->tracks.size(), found ? 1u : 0u) << size;
    }
}

TEST(LogicArrangementTest, ASequenceEndsWhereTheNextBeginsSoNoEventIsReadTwice) {
    for (const uint32_t size : {0xFFFFFFFFu, 0x10000u}) {
        ProjectData data;
        data.audioFile(1, u"A.wav");
        data.audioRegion(1, 1, 0, 10);
        // The first sequence claims the rest of the file; its payload is
        // padded so the second sequence's event lies on one of its slots.
        const std::size_t first = data.events({});
        data.bytes.append(12, '\0');
        for (std::size_t i = 0; i < 4; ++i) data.bytes[first + 28 + i] = char((size >> (8 * i)) & 0xFF);
        const std::size_t second = data.events({{.region = 1, .file = 1}});
        ASSERT_EQ((second - first) % 16, 0u);
        const auto arrangement = LogicArrangement::parse(data.bytes, audioFolder);
        ASSERT_TRUE(arrangement.has_value());
        EXPECT_EQ(arrangement->tracks, (std::map<int, std::vector<Region>>{
                                           {1, {Region(0.0, audioFolder / "A.wav", 0, 10, false)}}}))
            << size;
    }
}

// A bundle whose alternatives hold the given project data files.
void writeAlternative(const fs::path& bundle, const std::string& alternative, const std::string& data,
                      std::optional<fs::file_time_type> date = std::nullopt) {
    const auto file = bundle / "Alternatives" / alternative / "ProjectData";
    ASSERT_TRUE(Files::writeAtomically(file, data).has_value());
    if (date) fs::last_write_time(file, *date);
}

std::string dataWithTempo(uint32_t tempo) { return ProjectData(tempo).bytes; }

TEST(LogicArrangementTest, LoadingNeedsAnAlternativeWithUsableProjectData) {
    TempDir dir;
    EXPECT_FALSE(LogicArrangement::load(dir / "Missing.logicx").has_value());

    const auto noData = dir / "NoData.logicx";
    fs::create_directories(noData / "Alternatives" / "000");
    (void)Files::writeAtomically(noData / "Alternatives" / "000" / "MetaData.plist", "x");
    EXPECT_FALSE(LogicArrangement::load(noData).has_value());

    const auto shortData = dir / "Short.logicx";
    writeAlternative(shortData, "000", dataWithTempo(1'200'000).substr(0, 178));
    EXPECT_FALSE(LogicArrangement::load(shortData).has_value());
}

TEST(LogicArrangementTest, LoadingReadsTheAlternativeSavedLast) {
    TempDir dir;
    const auto bundle = dir / "Song.logicx";
    const auto older = fs::file_time_type::clock::now() - std::chrono::hours(2);
    const auto newer = older + std::chrono::hours(1);
    writeAlternative(bundle, "000", dataWithTempo(900'000), newer);
    writeAlternative(bundle, "001", dataWithTempo(1'000'000), older);
    writeAlternative(bundle, ".hidden", dataWithTempo(1'100'000), older);

    const auto newest = LogicArrangement::load(bundle);
    ASSERT_TRUE(newest.has_value());
    EXPECT_DOUBLE_EQ(newest->tempo, 90.0);
    ASSERT_TRUE(newest->saved.has_value());
    EXPECT_EQ(std::chrono::file_clock::to_sys(newer), *newest->saved);

    // A hidden alternative takes part like any other.
    fs::last_write_time(bundle / "Alternatives" / ".hidden" / "ProjectData", newer + std::chrono::minutes(1));
    EXPECT_DOUBLE_EQ(LogicArrangement::load(bundle)->tempo, 110.0);

    // With equal dates the alternative listed first wins.
    for (const auto& alternative : fs::directory_iterator(bundle / "Alternatives"))
        fs::last_write_time(alternative.path() / "ProjectData", newer);
    const auto listedFirst = fs::directory_iterator(bundle / "Alternatives")->path().filename();
    const std::map<fs::path, double> tempoOf{{"000", 90.0}, {"001", 100.0}, {".hidden", 110.0}};
    EXPECT_DOUBLE_EQ(LogicArrangement::load(bundle)->tempo, tempoOf.at(listedFirst));
}

TEST(LogicArrangementTest, RegionFilesLieInTheBundlesAudioFolderAndOnlyPlayableOnesAreGiven) {
    TempDir dir;
    const auto bundle = dir / "Song.logicx";
    const auto audio = bundle / "Media" / "Audio Files";
    ProjectData data;
    data.audioFile(1, u"Vox.wav");
    data.audioFile(2, u"Gone.wav");
    data.audioRegion(1, 1, 0, 10);
    data.audioRegion(1, 2, 10, 10);
    data.audioRegion(2, 1, 0, 10);
    data.events({{.position = 34560, .track = 4, .region = 1, .file = 1},
                 {.position = 35520, .track = 4, .region = 2, .file = 1, .muted = true},
                 {.position = 36480, .track = 4, .region = 1, .file = 2}});
    writeAlternative(bundle, "000", data.bytes);
    (void)Files::writeAtomically(audio / "Vox.wav", "RIFF");

    const auto arrangement = LogicArrangement::load(bundle);
    ASSERT_TRUE(arrangement.has_value());
    ASSERT_THAT(arrangement->tracks.at(4), SizeIs(3));
    EXPECT_EQ(arrangement->tracks.at(4)[2].file, audio / "Gone.wav");
    EXPECT_THAT(arrangement->regions(4), ElementsAre(Region(0.0, audio / "Vox.wav", 0, 10, false)));
    EXPECT_THAT(arrangement->regions(5), IsEmpty());

    // The disk is asked again on every call.
    (void)Files::writeAtomically(audio / "Gone.wav", "RIFF");
    EXPECT_THAT(arrangement->regions(4), SizeIs(2));
    fs::remove(audio / "Vox.wav");
    EXPECT_THAT(arrangement->regions(4), ElementsAre(Region(1.0, audio / "Gone.wav", 0, 10, false)));
}

TEST(LogicArrangementTest, ValuesBuiltFromTempoAndTracksHaveNoSavedDate) {
    const LogicArrangement built(120, {{1, {Region(0, "/a.wav", 0, 1, false)}}});
    EXPECT_FALSE(built.saved.has_value());
    EXPECT_THAT(built.regions(1), IsEmpty());  // "/a.wav" does not exist
}

// Every Logic-layout bundle of the shared corpus reads without failing; the
// tempo comes from the header when its two fields agree.
TEST(LogicArrangementTest, CorpusBundlesAreRead) {
    TAVREL_REQUIRE_CORPUS(corpus);
    // Tempo and the number of tracks with regions; none where no arrangement
    // is read.
    const std::map<std::string, std::optional<std::pair<double, std::size_t>>> expected{
        {"GlitterBalloons.logicx", std::pair{120.0, 7}},
        {"flying-nothing.logicx", std::pair{75.0, 1}},
        {"test-music.band", std::pair{96.0, 0}},
        // The two header fields of this project differ (880000 and 1200000).
        {"\u5927\u98CE\u5439.logicx", std::nullopt},
    };
    int bundles = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "logic")) {
        if (!entry.is_directory()) continue;
        ++bundles;
        const auto bundle = entry.path();
        const auto name = bundle.filename().string();
        const auto data = Files::read(bundle / "Alternatives" / "000" / "ProjectData");
        ASSERT_TRUE(data.has_value()) << name;
        const auto objects = LogicArrangement::objects(*data);
        EXPECT_FALSE(objects.empty()) << name;
        for (std::size_t i = 1; i < objects.size(); ++i) EXPECT_LT(objects[i - 1].offset, objects[i].offset);

        const auto arrangement = LogicArrangement::load(bundle);
        const auto known = expected.find(name);
        if (known != expected.end()) {
            ASSERT_EQ(arrangement.has_value(), known->second.has_value()) << name;
            if (arrangement) {
                EXPECT_DOUBLE_EQ(arrangement->tempo, known->second->first) << name;
                EXPECT_EQ(arrangement->tracks.size(), known->second->second) << name;
            }
        }
        if (!arrangement) continue;
        EXPECT_TRUE(arrangement->saved.has_value()) << name;
        for (const auto& [track, regions] : arrangement->tracks) {
            EXPECT_FALSE(regions.empty()) << name;
            for (std::size_t i = 0; i < regions.size(); ++i) {
                EXPECT_EQ(regions[i].file.parent_path(), bundle / "Media" / "Audio Files") << name;
                if (i > 0) {
                    EXPECT_LE(regions[i - 1].start, regions[i].start) << name;
                }
            }
        }
    }
    EXPECT_GT(bundles, 0);
}

}  // namespace
}  // namespace tavrel::test
