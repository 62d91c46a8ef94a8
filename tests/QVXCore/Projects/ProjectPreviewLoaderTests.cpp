// Previews of library projects built from what is on disk.

#include "QVXCore/Projects/ProjectPreviewLoader.h"

#include "ProjectBundleFixtures.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

const std::string noImage = "This project has no saved window image.";
const std::string noAudio =
    "No audio files \u2014 this session is probably software instruments and MIDI, which the project file does not "
    "describe.";
const std::string allUnknown =
    "None of the audio file names say what they are. They are most likely Logic's own recording names, which carry "
    "no instrument information.";

class ProjectPreviewLoaderTest : public ::testing::Test {
protected:
    void TearDown() override { ProjectPreviewLoader::setPictureLookup(nullptr); }
    TempDir dir_;
};

TEST_F(ProjectPreviewLoaderTest, ShowsTheFirstAlternativesPictureAndJudgesAudioNames) {
    const fs::path bundle = makeBundle(dir_ / "Song.logicx",
                                       {{"AudioFiles", plStrings({"Audio Files/Kick In.wav", "Audio Files/Kick Out.wav",
                                                                  "/Users/me/Bass DI.aif", "Audio 1#01.wav"})}});
    fs::create_directories(bundle / "Alternatives/001");
    (void)Files::writeAtomically(bundle / "Alternatives/000/WindowImage.jpg", "jpeg");
    (void)Files::writeAtomically(bundle / "Alternatives/001/WindowImage.jpg", "jpeg");

    const auto preview = ProjectPreviewLoader::load(bundle);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowImageURL, bundle / "Alternatives/000/WindowImage.jpg");
    EXPECT_TRUE(preview->windowImageCaptured.has_value());
    EXPECT_EQ(preview->alternativeCount, 2);
    EXPECT_EQ(preview->notes, std::vector<std::string>{"2 alternatives; showing 000."});
    EXPECT_EQ(preview->audioFileNames,
              (std::vector<std::string>{"Kick In.wav", "Kick Out.wav", "Bass DI.aif", "Audio 1#01.wav"}));
    EXPECT_EQ(preview->roleCounts,
              (std::vector<ProjectPreview::RoleCount>{{TrackRole::kick, 2}, {TrackRole::bass, 1}}));
    EXPECT_EQ(preview->unclassifiedAudioFiles, 1);
}

TEST_F(ProjectPreviewLoaderTest, NotesForWhatIsMissing) {
    struct Case {
        std::string name;
        std::vector<PlistEntry> metadata;
        std::vector<std::string> notes;
        int64_t unclassified;
    };
    const Case cases[] = {
        {"Empty", {{"NumberOfTracks", plInteger(3)}}, {noImage, noAudio}, 0},
        {"NoNames", {{"AudioFiles", plStrings({})}}, {noImage, noAudio}, 0},
        {"Recorded", {{"AudioFiles", plStrings({"Audio 1#01.wav", "Audio 2#03.wav"})}}, {noImage, allUnknown}, 2},
    };
    for (const auto& c : cases) {
        const auto preview = ProjectPreviewLoader::load(makeBundle(dir_ / (c.name + ".logicx"), c.metadata));
        ASSERT_TRUE(preview) << c.name;
        EXPECT_FALSE(preview->hasWindowImage()) << c.name;
        EXPECT_EQ(preview->notes, c.notes) << c.name;
        EXPECT_EQ(preview->unclassifiedAudioFiles, c.unclassified) << c.name;
        EXPECT_TRUE(preview->roleCounts.empty()) << c.name;
    }
}

TEST_F(ProjectPreviewLoaderTest, APlainFolderGivesALogicStylePreview) {
    fs::create_directories(dir_ / "Just a folder");
    const auto preview = ProjectPreviewLoader::load(dir_ / "Just a folder");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->summary.name, "Just a folder");
    EXPECT_EQ(preview->summary.daw, DAWKind::logic);
    EXPECT_EQ(preview->alternativeCount, 0);
    EXPECT_EQ(preview->notes, std::vector<std::string>{noAudio}) << "no picture note without an alternative";
    EXPECT_FALSE(ProjectPreviewLoader::load(dir_ / "Nothing here"));
}

TEST_F(ProjectPreviewLoaderTest, ProToolsSessionsTakeTheirPictureFromTheLookup) {
    const fs::path session = dir_ / "Song/Song.ptx";
    const fs::path backup = dir_ / "Song/Session File Backups/Song.bak.001.ptx";
    fs::create_directories(backup.parent_path());
    (void)Files::writeAtomically(session, "pt");
    (void)Files::writeAtomically(backup, "pt");
    EXPECT_FALSE(ProjectPreviewLoader::load(backup));

    auto preview = ProjectPreviewLoader::load(session);
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->hasWindowImage());
    EXPECT_EQ(preview->alternativeCount, 1);
    EXPECT_TRUE(preview->notes.empty());
    ProjectPreviewLoader::setPictureLookup([&](const fs::path& file) { return file.parent_path() / "picture.jpg"; });
    EXPECT_EQ(ProjectPreviewLoader::load(session)->windowImageURL, dir_ / "Song/picture.jpg");
}

}  // namespace
}  // namespace tavrel::test
