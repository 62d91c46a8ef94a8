#include "QVXCore/Organise/BounceCandidates.h"

#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavrel {
namespace {

using namespace platform;
namespace fs = std::filesystem;

LiveTrack live(int number, std::string name, bool folder = false) {
    return LiveTrack(number, std::move(name), folder, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

TEST(BounceCandidatesTest, UniqueNonFolderInstrumentTracksThatAreUsedAndPassThePattern) {
    const std::vector<LiveTrack> tracks{live(1, "Keys"), live(2, "Pad"),  live(3, "Pad"),   live(4, "Lead"),
                                        live(5, "Stack", true), live(6, "Vox"), live(7, "Empty"), live(8, "Bass")};
    const std::set<int> instrument{1, 2, 3, 4, 5, 7, 8};
    const std::set<int> unused{7};
    const std::map<int, TrackRole> roles{{1, TrackRole::keys}, {4, TrackRole::lead}};
    struct Row {
        BouncePattern pattern;
        std::map<int, TrackRole> roles;
        std::set<int> instrument;
        std::vector<std::string> names;
    };
    const std::vector<Row> rows{
        {BouncePattern::all(), {}, instrument, {"Keys", "Lead", "Bass"}},
        {BouncePattern::all(), roles, {}, {}},
        {{{"instrument"}, {}, {}}, roles, instrument, {"Keys", "Lead"}},  // Bass has no role: unknown
        {{{"unknown"}, {}, {}}, roles, instrument, {"Bass"}},
        {{{}, {"EA"}, {}}, roles, instrument, {"Lead"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BounceInPlace::candidates(row.pattern, tracks, row.roles, row.instrument, unused), row.names);
}

TEST(BounceCandidatesTest, NamesAreCountedAmongTheKindOnly) {
    // An audio track named like an instrument track does not count against it.
    const std::vector<LiveTrack> tracks{live(1, "Keys"), live(2, "Keys"), live(3, "Vox")};
    EXPECT_EQ(BounceInPlace::uniqueNamesOfKind(tracks, {1, 3}, {}), (std::vector<std::string>{"Keys", "Vox"}));
    EXPECT_EQ(BounceInPlace::uniqueNamesOfKind(tracks, {1, 2, 3}, {}), (std::vector<std::string>{"Vox"}));
    EXPECT_EQ(BounceInPlace::uniqueNamesOfKind(tracks, {1, 3}, {1}), (std::vector<std::string>{"Vox"}));
    EXPECT_TRUE(BounceInPlace::uniqueNamesOfKind(tracks, {}, {}).empty());
}

class ProjectAudioFilesTest : public ::testing::Test {
protected:
    ProjectAudioFilesTest() {
        std::string folder = (fs::temp_directory_path() / "tavrel-audio-files-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        project = fs::path(folder) / "Song.logicx";
        fs::create_directories(project);
    }
    ~ProjectAudioFilesTest() override { fs::remove_all(project.parent_path()); }

    void add(const std::string& relative) {
        fs::create_directories((project / relative).parent_path());
        std::ofstream(project / relative) << "x";
    }

    fs::path project;
};

TEST_F(ProjectAudioFilesTest, EachEntryCarriesItsFolder) {
    EXPECT_TRUE(projectAudioFiles(project).empty());
    add("Bounces/Keys.wav");
    add("Other/Ignored.wav");
    EXPECT_EQ(projectAudioFiles(project), (std::set<std::string>{"Bounces/Keys.wav"}));
    add("Media/Audio Files/Vox.aif");
    add("Audio Files/Vox.aif");
    add("Media/Bounces/Pad.caf");
    EXPECT_EQ(projectAudioFiles(project),
              (std::set<std::string>{"Audio Files/Vox.aif", "Bounces/Keys.wav", "Media/Audio Files/Vox.aif",
                                     "Media/Bounces/Pad.caf"}));
    EXPECT_TRUE(projectAudioFiles(project / "missing").empty());
}

class BounceKindsHostTest : public test::SimulatedLogicTest {};

TEST_F(BounceKindsHostTest, AsksLogicForBothKindsAndPutsTheSelectionBack) {
    logic.addTrack("Keys").kind(SimulatedTrackKind::instrument).regions(2);
    logic.addTrack("Vox").regions(1).selected();
    logic.addStack("Synths", {"Lead", "Pad"});
    logic.trackNamed("Lead").kind(SimulatedTrackKind::instrument).regions(1);
    logic.trackNamed("Pad").kind(SimulatedTrackKind::instrument);
    logic.install();
    const auto kinds = BounceInPlace::readKinds(logic.pid());
    EXPECT_EQ(kinds.instrument, (std::set<int>{1, 4, 5}));
    EXPECT_EQ(kinds.unused, (std::set<int>{5}));
    EXPECT_TRUE(kinds.foldersRestored);
    EXPECT_FALSE(logic.stackOpen(3));
    EXPECT_EQ(logic.selectedNumbers(), (std::vector<int>{2}));
}

TEST_F(BounceKindsHostTest, AGreyedKindIsEmptyAndAnUnusableOneGivesNoSets) {
    logic.addTrack("Keys").kind(SimulatedTrackKind::instrument).regions(1);
    logic.addTrack("Pad").kind(SimulatedTrackKind::instrument).regions(1);
    logic.setTracksAreaMenus({.edit = false});
    logic.install();
    SimulatedMenuBar::setEnabled(logic.menus().item({"Edit", "Select Tracks", "Unused"}), false);
    auto kinds = BounceInPlace::readKinds(logic.pid());
    EXPECT_EQ(kinds.instrument, (std::set<int>{1, 2}));
    EXPECT_EQ(kinds.unused, std::set<int>{});

    SimulatedMenuBar::failPress(logic.menus().item({"Edit", "Select Tracks", "Instrument"}), AXError::failure);
    kinds = BounceInPlace::readKinds(logic.pid());
    EXPECT_EQ(kinds, BounceInPlace::Kinds{});
    EXPECT_FALSE(kinds.foldersRestored);
}

TEST_F(BounceKindsHostTest, BringsTheOneTrackOfANameIntoView) {
    for (int n = 1; n <= 40; ++n) logic.addTrack("Track " + std::to_string(n));
    logic.addStack("Stack", {"Deep"});
    logic.addTrack("Twin");
    logic.addTrack("Twin");
    logic.setVisibleRows(8);
    logic.install();
    AXTrackListSurface surface(logic.pid());
    std::vector<int> opened;
    auto record = [&](int number) { opened.push_back(number); };

    EXPECT_TRUE(BounceInPlace::bringIntoView("Track 30", surface, std::nullopt, record));
    const auto shown = logic.visibleNumbers();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 30), shown.end());
    // A stale number: found again by name.
    EXPECT_TRUE(BounceInPlace::bringIntoView("Track 5", surface, 29, record));
    const auto visible = logic.visibleNumbers();
    EXPECT_NE(std::find(visible.begin(), visible.end(), 5), visible.end());
    EXPECT_FALSE(BounceInPlace::bringIntoView("Twin", surface, 43, record));
    EXPECT_FALSE(BounceInPlace::bringIntoView("Twin", surface, std::nullopt, record));
    // Inside a shut stack, by its number: the stack opened on the way is reported.
    EXPECT_TRUE(BounceInPlace::bringIntoView("Deep", surface, 42, record));
    EXPECT_EQ(opened, (std::vector<int>{41}));
}

}  // namespace
}  // namespace tavrel
