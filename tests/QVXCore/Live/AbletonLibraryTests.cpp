// The set cache, summaries, previews, sample locations, search and opening.

#include "QVXCore/Live/AbletonLibrary.h"

#include "LiveFixtures.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Live/AbletonSetReader.h"
#include "QVXCore/Live/LiveSetSearch.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
namespace Library = AbletonLibrary;

void write(const fs::path& file, std::string_view bytes) { ASSERT_TRUE(Files::writeAtomically(file, bytes)); }

// An audio track playing one file.
std::string audioTrack(int id, std::string_view path, std::string_view relativePath) {
    return fmt::format(
        R"(<AudioTrack Id="{}"><Name><EffectiveName Value="Audio {}" /></Name><DeviceChain><MainSequencer><Sample>)"
        R"(<ArrangerAutomation><Events><AudioClip Id="0" Time="0"><SampleRef><FileRef>)"
        R"(<RelativePathType Value="3" /><RelativePath Value="{}" /><Path Value="{}" />)"
        R"(</FileRef></SampleRef></AudioClip></Events></ArrangerAutomation></Sample></MainSequencer></DeviceChain></AudioTrack>)",
        id, id, relativePath, path);
}

// A MIDI track with one VST3 plug-in, saved as a placeholder when missing.
std::string pluginTrack(int id, std::string_view plugin, bool missing) {
    return fmt::format(
        R"(<MidiTrack Id="{}"><Name><EffectiveName Value="Synth" /></Name><DeviceChain><DeviceChain><Devices>)"
        R"(<PluginDevice Id="0"><PluginDesc><Vst3PluginInfo Id="0"><Name Value="{}" />)"
        R"(<IsPlaceholderDevice Value="{}" /></Vst3PluginInfo></PluginDesc></PluginDevice>)"
        R"(</Devices></DeviceChain></DeviceChain></MidiTrack>)",
        id, plugin, missing ? "true" : "false");
}

platform::RunningApplication application(int32_t pid, std::string bundleIdentifier) {
    platform::RunningApplication app;
    app.pid = pid;
    app.bundleIdentifier = std::move(bundleIdentifier);
    return app;
}

class AbletonLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { Library::resetForTests(); }
    void TearDown() override {
        Library::resetForTests();
        resetLiveSetSearch();
        platform::resetWorkspace();
    }

    // The shared fixture set, compressed, as dir/name.
    fs::path fixture(std::string_view name = "Song.als") {
        const fs::path file = dir / std::string(name);
        write(file, gzipped(fixtureSet));
        return file;
    }

    TempDir dir;
};

TEST_F(AbletonLibraryTest, ASetIsParsedOncePerSavedVersion) {
    const fs::path file = fixture();
    fs::create_directories(dir / "sub");
    Library::Cache cache;
    const auto expected = AbletonSetReader::parse(fixtureSet);
    ASSERT_TRUE(expected);

    EXPECT_EQ(Library::freshCachedSet(file, cache), std::nullopt);
    EXPECT_EQ(Library::readSet(file, cache), *expected);
    EXPECT_EQ(Library::readSet(file, cache), *expected);
    // Another written form of the same path shares the entry.
    EXPECT_EQ(Library::readSet(dir / "sub" / ".." / "." / "Song.als", cache), *expected);
    EXPECT_EQ(Library::freshCachedSet(dir / "sub/../Song.als", cache), *expected);
    EXPECT_EQ(cache.parses(), 1u);

    // Saved again: a new modification date...
    const auto saved = fs::last_write_time(file);
    fs::last_write_time(file, saved + std::chrono::seconds(5));
    EXPECT_EQ(Library::freshCachedSet(file, cache), std::nullopt);
    EXPECT_EQ(Library::readSet(file, cache), *expected);
    EXPECT_EQ(cache.parses(), 2u);

    // ...or a new size under the same date (a plain set now, read as well).
    write(file, std::string(fixtureSet) + "\n");
    fs::last_write_time(file, saved + std::chrono::seconds(5));
    EXPECT_EQ(Library::readSet(file, cache), *expected);
    EXPECT_EQ(Library::readSet(file, cache), *expected);
    EXPECT_EQ(cache.parses(), 3u);

    // The shared cache is a different one.
    EXPECT_EQ(Library::sharedCache().parses(), 0u);
    EXPECT_EQ(Library::cachedSet(file), *expected);
    EXPECT_EQ(Library::cachedSet(file), *expected);
    EXPECT_EQ(Library::sharedCache().parses(), 1u);
}

TEST_F(AbletonLibraryTest, UnreadableSetsGiveNoneAndAreNotCached) {
    write(dir / "cut.als", gzipped(fixtureSet).substr(0, 60));
    write(dir / "other.als", liveSet("").replace(liveSet("").find("<Ableton "), 9, "<Bandcamp "));
    write(dir / "empty.als", "");
    fs::create_directories(dir / "folder.als");
    for (const char* name : {"missing.als", "cut.als", "other.als", "empty.als", "folder.als"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        EXPECT_EQ(Library::cachedSet(file), std::nullopt);
        EXPECT_EQ(Library::freshCachedSet(file, Library::sharedCache()), std::nullopt);
        EXPECT_EQ(Library::projectSummary(file), std::nullopt);
        EXPECT_EQ(Library::fullSummary(file), std::nullopt);
        EXPECT_EQ(Library::projectPreview(file), std::nullopt);
    }
    // Nothing was kept: asking again reads again.
    const auto parses = Library::sharedCache().parses();
    const auto scans = Library::summaryScans();
    EXPECT_EQ(Library::cachedSet(dir / "cut.als"), std::nullopt);
    EXPECT_EQ(Library::projectSummary(dir / "cut.als"), std::nullopt);
    EXPECT_EQ(Library::sharedCache().parses(), parses + 1);
    EXPECT_EQ(Library::summaryScans(), scans + 1);

    const auto stamp = Library::stampOf(dir / "missing.als");
    EXPECT_EQ(stamp.modified, platform::WallTime::min());
    EXPECT_EQ(stamp.size, -1);
}

TEST_F(AbletonLibraryTest, SummaryFromTheQuickScanThenFromTheFullSet) {
    const fs::path file = fixture();
    const auto stamp = Library::stampOf(file);
    ASSERT_GT(stamp.size, 0);

    const auto quick = Library::projectSummary(file);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->url, file);
    EXPECT_EQ(quick->name, "Song");
    EXPECT_EQ(quick->modified, stamp.modified);
    EXPECT_EQ(quick->trackCount, 4);  // the return track is not counted
    EXPECT_EQ(quick->tempo, 124.5);
    EXPECT_EQ(quick->key, std::nullopt);
    EXPECT_EQ(quick->audioFileCount, std::nullopt);
    EXPECT_EQ(quick->lastSavedFrom, "Ableton Live 11.3.13");
    EXPECT_EQ(quick->projectDataBytes, stamp.size);
    EXPECT_EQ(quick->daw, DAWKind::ableton);
    EXPECT_EQ(quick->onlineIn, std::nullopt);
    EXPECT_EQ(Library::projectSummary(file), quick);
    EXPECT_EQ(Library::summaryScans(), 1u);
    EXPECT_EQ(Library::sharedCache().parses(), 0u);

    // Once the set is read fully the summary carries its audio files.
    ASSERT_TRUE(Library::cachedSet(file));
    auto full = *quick;
    full.audioFileCount = 3;
    EXPECT_EQ(Library::projectSummary(file), full);
    EXPECT_EQ(Library::summaryScans(), 1u);

    // fullSummary reads the set first; a new file is scanned by neither.
    const fs::path other = fixture("Other Song.als");
    const auto summary = Library::fullSummary(other);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->name, "Other Song");
    EXPECT_EQ(summary->audioFileCount, 3);
    EXPECT_EQ(Library::summaryScans(), 1u);

    // A changed file is scanned again.
    write(dir / "Third.als", liveSet(R"(<AudioTrack Id="1"></AudioTrack>)"));
    ASSERT_EQ(Library::projectSummary(dir / "Third.als")->trackCount, 1);
    write(dir / "Third.als", liveSet(R"(<AudioTrack Id="1"></AudioTrack><MidiTrack Id="2"></MidiTrack>)"));
    EXPECT_EQ(Library::projectSummary(dir / "Third.als")->trackCount, 2);
    EXPECT_EQ(Library::summaryScans(), 3u);
}

TEST_F(AbletonLibraryTest, EmptyCreatorGivesNoLastSavedFrom) {
    const std::string set =
        liveDocument(R"(<LiveSet><Tracks><AudioTrack Id="1"></AudioTrack></Tracks></LiveSet>)",
                     R"(MajorVersion="5" MinorVersion="12.0_12049" Creator="")");
    write(dir / "Anon.als", set);
    const auto quick = Library::projectSummary(dir / "Anon.als");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->lastSavedFrom, std::nullopt);
    const auto full = Library::fullSummary(dir / "Anon.als");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->lastSavedFrom, std::nullopt);
    EXPECT_EQ(full->audioFileCount, 0);
    EXPECT_EQ(full->tempo, std::nullopt);
}

TEST(AbletonLibrarySample, FileName) {
    const struct {
        const char* path;
        const char* relativePath;
        const char* name;
    } cases[] = {
        {"", "Samples/Imported/Kick 01.wav", "Kick 01.wav"},
        {"/Users/a/Kick.wav", "Samples/Other.wav", "Kick.wav"},
        {"", "", ""},
        {"/Users/a/Loops/", "", "Loops"},
        {"//", "x.wav", ""},
        {"Kick.wav", "", "Kick.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileName(AbletonSample(c.path, c.relativePath)), c.name) << c.path;
}

TEST_F(AbletonLibraryTest, SampleLocations) {
    const fs::path set = dir / "Project" / "Song.als";
    write(dir / "Project" / "Samples" / "Kick.wav", "RIFF");
    write(dir / "Elsewhere" / "Snare.wav", "RIFF");
    const std::string snare = (dir / "Elsewhere" / "Snare.wav").string();

    EXPECT_EQ(Library::sampleURL(AbletonSample(snare, "Samples/Kick.wav"), set), fs::path(snare));
    EXPECT_EQ(Library::sampleURL(AbletonSample("/gone/Kick.wav", "Samples/Kick.wav"), set),
              dir / "Project" / "Samples" / "Kick.wav");
    EXPECT_EQ(Library::sampleURL(AbletonSample("", "/Samples/Kick.wav"), set),
              dir / "Project" / "Samples" / "Kick.wav");
    EXPECT_EQ(Library::sampleURL(AbletonSample("/gone/Kick.wav", "Samples/Gone.wav"), set), std::nullopt);
    EXPECT_EQ(Library::sampleURL(AbletonSample("/gone/Kick.wav", ""), set), std::nullopt);
    EXPECT_EQ(Library::sampleURL(AbletonSample("", ""), set), std::nullopt);
}

TEST_F(AbletonLibraryTest, PreviewOfASet) {
    const fs::path set = dir / "Project" / "Tune.als";
    write(dir / "Project" / "Samples" / "Lead Vox.wav", "RIFF");
    write(dir / "Abs" / "Kick 01.wav", "RIFF");
    write(dir / "Abs" / "Bounce 1.aif", "RIFF");
    const std::string tracks =
        audioTrack(1, (dir / "Abs" / "Kick 01.wav").string(), "../Abs/Kick 01.wav") +
        audioTrack(2, "/Users/ana/Tune/Samples/Lead Vox.wav", "Samples/Lead Vox.wav") +
        audioTrack(3, "/Users/ana/Tune/Samples/Kick 02.wav", "Samples/Kick 02.wav") +
        audioTrack(4, (dir / "Abs" / "Bounce 1.aif").string(), "") + pluginTrack(5, "A", true) +
        pluginTrack(6, "Fine", false) + pluginTrack(7, "B", true) +
        audioTrack(8, "/Users/ana/Tune/Samples/Lead Vox 2.wav", "Samples/Lead Vox 2.wav") +
        audioTrack(9, "/Users/ana/Tune/Samples/Lead Vox 3.wav", "Samples/Lead Vox 3.wav");
    write(set, gzipped(liveSet(tracks)));
    Library::setPictureLookup([&](const fs::path& of) {
        return of == set ? std::optional(dir / "picture.jpg") : std::nullopt;
    });

    const auto preview = Library::projectPreview(set);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->summary.name, "Tune");
    EXPECT_EQ(preview->summary.trackCount, 9);
    EXPECT_EQ(preview->summary.audioFileCount, 6);
    EXPECT_EQ(preview->windowImageURL, dir / "picture.jpg");
    EXPECT_EQ(preview->windowImageCaptured, std::nullopt);
    EXPECT_EQ(preview->audioFileNames, (std::vector<std::string>{"Kick 01.wav", "Lead Vox.wav", "Kick 02.wav",
                                                                 "Bounce 1.aif", "Lead Vox 2.wav", "Lead Vox 3.wav"}));
    EXPECT_EQ(preview->roleCounts, (std::vector<ProjectPreview::RoleCount>{{TrackRole::vocalLead, 3},
                                                                            {TrackRole::kick, 2}}));
    EXPECT_EQ(preview->unclassifiedAudioFiles, 1);
    EXPECT_EQ(preview->alternativeCount, 1);
    EXPECT_EQ(preview->notes, (std::vector<std::string>{"Missing on this Mac: A, B.",
                                                        "3 of 6 samples are not where the set expects them."}));
    // The preview read the set once; asking again parses nothing.
    ASSERT_TRUE(Library::projectPreview(set));
    EXPECT_EQ(Library::sharedCache().parses(), 1u);
    EXPECT_EQ(Library::summaryScans(), 0u);
}

TEST_F(AbletonLibraryTest, PreviewNotesOfSmallSets) {
    write(dir / "Midi.als", liveSet(pluginTrack(1, "Fine", false)));
    const auto midi = Library::projectPreview(dir / "Midi.als");
    ASSERT_TRUE(midi);
    EXPECT_EQ(midi->notes, std::vector<std::string>{"No samples \u2014 this set is MIDI and instruments."});
    EXPECT_TRUE(midi->audioFileNames.empty());
    EXPECT_TRUE(midi->roleCounts.empty());
    EXPECT_EQ(midi->unclassifiedAudioFiles, 0);
    EXPECT_EQ(midi->windowImageURL, std::nullopt);

    write(dir / "One.als", liveSet(audioTrack(1, "/gone/Bass.wav", "Samples/Bass.wav")));
    const auto one = Library::projectPreview(dir / "One.als");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->notes, std::vector<std::string>{"1 of 1 sample are not where the set expects them."});
    EXPECT_EQ(one->roleCounts, (std::vector<ProjectPreview::RoleCount>{{TrackRole::bass, 1}}));

    const auto song = Library::projectPreview(fixture());
    ASSERT_TRUE(song);
    EXPECT_EQ(song->notes, (std::vector<std::string>{"Missing on this Mac: Pro-Q 3.",
                                                     "3 of 3 samples are not where the set expects them."}));
    EXPECT_EQ(song->audioFileNames, (std::vector<std::string>{"Kick 01.wav", "Chop 120.wav", "Noise.aif"}));
}

TEST_F(AbletonLibraryTest, SearchKeepsSetsOutsideSkippedFolders) {
    auto search = std::make_shared<MemoryLiveSetSearch>();
    setLiveSetSearch(search);
    for (const char* file : {"/m/Tune Project/Tune.als", "/m/Tune Project/Backup/Tune [2024-01-02 101010].als",
                             "/m/Ableton/User Library/Templates/Default.als", "/m/Factory Packs/Pack/Demo.als",
                             "/m/Core Library/Lessons/Lesson.als", "/m/Backups/Kept.als", "/m/LOUD.ALS",
                             "/m/Archive.als.zip", "/m/notes.txt", "/m/Sub/Deep.als", "/other/Out.als"})
        search->add(file);

    EXPECT_TRUE(Library::spotlightSets({}).empty());
    EXPECT_TRUE(search->searches().empty());

    using Paths = std::vector<fs::path>;
    EXPECT_EQ(Library::spotlightSets({"/m"}),
              (Paths{"/m/Tune Project/Tune.als", "/m/Backups/Kept.als", "/m/LOUD.ALS", "/m/Sub/Deep.als"}));
    // Nested folders are both searched, and a set found twice is listed twice.
    EXPECT_EQ(Library::spotlightSets({"/m/Sub", "/m", "/nowhere"}),
              (Paths{"/m/Sub/Deep.als", "/m/Tune Project/Tune.als", "/m/Backups/Kept.als", "/m/LOUD.ALS",
                     "/m/Sub/Deep.als"}));
    EXPECT_EQ(search->searches().back(), (Paths{"/m/Sub", "/m", "/nowhere"}));
}

TEST_F(AbletonLibraryTest, OpeningASet) {
    auto workspace = std::make_shared<platform::MemoryWorkspace>();
    platform::setWorkspace(workspace);

    EXPECT_EQ(Library::open(dir / "Moved Away.als"),
              ProjectLibrary::OpenResult::failed("That set is no longer at Moved Away.als."));
    EXPECT_TRUE(workspace->openRequests().empty());

    const fs::path file = fixture();
    // No Live on this computer, or one that refuses the set: the system's words.
    workspace->setOpenHandler([](const platform::MemoryWorkspace::OpenRequest&) -> platform::OpenResult {
        return std::unexpected(platform::OpenFailure{true, {}});
    });
    EXPECT_EQ(Library::open(file), ProjectLibrary::OpenResult::failed("Ableton Live was not found on this Mac."));
    workspace->setOpenHandler([](const platform::MemoryWorkspace::OpenRequest&) -> platform::OpenResult {
        return std::unexpected(platform::OpenFailure{false, "The document \u201cFixture.als\u201d could not be opened."});
    });
    EXPECT_EQ(Library::open(file),
              ProjectLibrary::OpenResult::failed("The document \u201cFixture.als\u201d could not be opened."));

    // Live is launched by the open and brought forward.
    workspace->add(application(10, "com.apple.finder"));
    workspace->setOpenHandler([&](const platform::MemoryWorkspace::OpenRequest&) {
        workspace->add(application(42, "com.ableton.live"));
        return true;
    });
    EXPECT_EQ(Library::open(file), ProjectLibrary::OpenResult::opened());
    EXPECT_EQ(workspace->openRequests().back(),
              (platform::MemoryWorkspace::OpenRequest{file.string(), std::string("com.ableton.live")}));
    EXPECT_EQ(workspace->activations(), std::vector<int32_t>{42});
}

}  // namespace
}  // namespace tavrel::test
