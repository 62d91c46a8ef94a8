#include "QVXCore/Monitor/StemFolder.h"

#include "Platform/Audio/AudioTestFiles.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tavrel;
using namespace tavrel::test;

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

void writeStem(const std::filesystem::path& path, int64_t frames, float peak = 0.5f, double rate = 48000) {
    std::filesystem::create_directories(path.parent_path());
    writeSpikes(path, pcmFormat(platform::AudioFileType::wav, 24, false, 2, rate), frames, {{frames / 2, 0, peak}});
}

std::vector<std::string> names(const StemFolderContents& contents) {
    std::vector<std::string> out;
    for (const auto& stem : contents.stems) out.push_back(stem.fileName + "=" + stem.trackName);
    return out;
}

}  // namespace

TEST(StemFolderTest, LoadsStemsInBrowserOrderWithTheManifestsNamesAndPeaks) {
    TempDir dir;
    DeliveryNotes::setFolder(dir / "notes");
    const auto folder = dir / "Delivery";
    writeStem(folder / "KICK.WAV", 4800);
    writeStem(folder / "Stem 10.wav", 9600);
    writeStem(folder / "Stem 2.wav", 2400);
    writeStem(folder / "Kick_01.wav", 48000);
    writeStem(folder / "Kick_01_b.wav", 480);
    writeStem(folder / "_07.wav", 480);
    std::filesystem::create_directories(folder);
    writeSpikes(folder / "Bass 2.aif", pcmFormat(platform::AudioFileType::aiff, 16, false, 1, 44100), 441, {});
    writeText(folder / "Kick.mp3", "not audio either");
    writeText(folder / "Broken.wav", "RIFF nonsense");
    writeStem(folder / "_folder mixes (do not import)" / "Drums.wav", 480);
    writeStem(folder / "_folder mixes (do not import)" / "Aux 1.wav", 480);
    writeStem(folder / "_blank stems (not delivered)" / "Silence.wav", 480);
    writeText(folder / "_manifest.json",
              R"({"project":"Song","files":[{"file":"Kick_01.wav","track":"Kick In","peakDb":-0.3},)"
              R"({"track":"No file"},{"file":"KICK.WAV","peakDb":"loud"}],"other":1})");
    writeText(folder / "_DELIVERY-REPORT.md", "# Report\n");

    const auto contents = StemPreview::load(folder);
    EXPECT_EQ(names(contents), (std::vector<std::string>{"_07.wav=_07", "Bass 2.aif=Bass 2", "Kick_01_b.wav=Kick_01_b",
                                                         "Kick_01.wav=Kick In", "KICK.WAV=KICK",
                                                         "Stem 2.wav=Stem 2", "Stem 10.wav=Stem 10"}));
    ASSERT_EQ(contents.stems.size(), 7u);
    const auto& kick = contents.stems[3];
    EXPECT_EQ(kick.peakDb, -0.3);
    EXPECT_EQ(contents.stems[4].peakDb, std::nullopt);  // a peak that is not a number
    EXPECT_DOUBLE_EQ(kick.seconds, 1.0);
    EXPECT_EQ(kick.bitDepth, 24);
    EXPECT_FALSE(kick.isFloat);
    EXPECT_EQ(kick.channels, 2);
    const auto& bass = contents.stems[1];
    EXPECT_EQ(bass.sampleRate, 44100);
    EXPECT_EQ(bass.channels, 1);
    EXPECT_EQ(bass.bitDepth, 16);
    EXPECT_DOUBLE_EQ(contents.duration(), 1.0);
    EXPECT_EQ(contents.folderMixes, (std::vector<std::string>{"Aux 1.wav", "Drums.wav"}));
    EXPECT_EQ(contents.blankStems, (std::vector<std::string>{"Silence.wav"}));
    EXPECT_EQ(contents.projectName, "Song");
    EXPECT_EQ(contents.reportURL, folder / "_DELIVERY-REPORT.md");

    // The manifest's name applies only with its entry.
    EXPECT_EQ(PreviewStem::trackName("Kick_01.wav"), "Kick");
}

TEST(StemFolderTest, AFolderWithoutAudioOrWithABadManifestLoadsEmpty) {
    TempDir dir;
    DeliveryNotes::setFolder(dir / "notes");
    for (const std::string manifest : {"", "[1,2]", "{not json", R"({"files":{"file":"a.wav"}})"}) {
        SCOPED_TRACE(manifest);
        const auto folder = dir / ("F" + std::to_string(manifest.size()));
        if (!manifest.empty()) writeText(folder / "_manifest.json", manifest);
        std::filesystem::create_directories(folder);
        const auto contents = StemPreview::load(folder);
        EXPECT_TRUE(contents.stems.empty());
        EXPECT_EQ(contents.duration(), 0);
        EXPECT_TRUE(contents.folderMixes.empty());
        EXPECT_TRUE(contents.blankStems.empty());
        EXPECT_EQ(contents.projectName, std::nullopt);
        EXPECT_EQ(contents.reportURL, std::nullopt);
    }
    EXPECT_TRUE(StemPreview::audioFiles(dir / "missing").empty());
}

TEST(StemFolderTest, SortsByWholePathWithNumbersAsNumbers) {
    std::vector<std::filesystem::path> urls{"/a/Stem 10.wav", "/a/b/Stem 1.wav", "/a/Stem 2.wav"};
    StemPreview::sortByPath(urls);
    EXPECT_EQ(urls, (std::vector<std::filesystem::path>{"/a/b/Stem 1.wav", "/a/Stem 2.wav", "/a/Stem 10.wav"}));
}

TEST(StemFolderTest, SmallOperations) {
    auto stems = [](std::vector<std::string> names) {
        std::vector<PreviewStem::Stem> out;
        for (auto& name : names) {
            PreviewStem::Stem stem;
            stem.url = "/f/" + name;
            stem.fileName = name;
            out.push_back(stem);
        }
        return out;
    };
    EXPECT_EQ(StemPreview::defaultMuted(stems({"Kick.wav", "Song rough mix.wav", "Reference.wav"})), (std::set<int>{1, 2}));
    EXPECT_EQ(StemPreview::defaultMuted(stems({"Song_Print.wav", "2trk.wav", "full demo.wav"})), std::set<int>{});
    EXPECT_EQ(StemPreview::defaultMuted(stems({"Bass.wav", "Main Mix.wav", "Preference.wav"})), (std::set<int>{1}));

    struct Levels {
        std::set<int> muted, soloed;
        std::vector<float> levels;
    };
    for (const auto& c : {Levels{{2}, {}, {1, 1, 0, 1}}, Levels{{2}, {1, 2}, {0, 1, 0, 0}}, Levels{{}, {}, {1, 1, 1, 1}}})
        EXPECT_EQ(StemPreview::levels(4, c.muted, c.soloed), c.levels);
    EXPECT_TRUE(StemPreview::levels(0, {}, {}).empty());

    struct Clock {
        double seconds;
        const char* text;
    };
    for (const auto& c : {Clock{59.99, "0:59"}, Clock{75, "1:15"}, Clock{3600, "1:00:00"}, Clock{3725, "1:02:05"}, Clock{-5, "0:00"}})
        EXPECT_EQ(StemPreview::clock(c.seconds), c.text) << c.seconds;

    EXPECT_DOUBLE_EQ(StemPreview::decibels(1.0f), 0);
    EXPECT_NEAR(StemPreview::decibels(0.5f), -6.0206, 1e-4);
    EXPECT_EQ(StemPreview::decibels(0), -200);
    EXPECT_EQ(StemPreview::decibels(-1), -200);

    StemFolderContents contents;
    for (double s : {12.5, 180.0, 179.99}) {
        PreviewStem::Stem stem;
        stem.seconds = s;
        contents.stems.push_back(stem);
    }
    EXPECT_EQ(contents.duration(), 180.0);
}
