// Adding pitch-correction plug-ins to Logic tracks that have none.

#include "QVXCore/Plugins/TunerAdder.h"

#include "QVXCore/Strips/StripHostTest.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using TunerAdder::Added;
using TunerAdder::Choice;
using TunerAdder::Track;

TEST(TunerAdderTest, AutoTuneArtistIsChosenWhenInstalledElsePitchCorrection) {
    const std::pair<std::set<std::string>, Choice> cases[] = {
        {{"Antares Auto-Tune Artist"}, {"Auto-Tune Artist", "Antares"}},
        {{"Channel EQ", "auto-tune artist (mono)"}, {"Auto-Tune Artist", "Antares"}},
        {{"Auto-Tune Pro"}, {"Pitch Correction", std::nullopt}},
        {{}, {"Pitch Correction", std::nullopt}},
    };
    for (const auto& [installed, choice] : cases) EXPECT_EQ(TunerAdder::choose(installed), choice);
}

TEST(TunerAdderTest, TracksLackingKeepsOrderAndComparesNamesExactly) {
    const std::vector<Track> tracks{{1, "Vox"}, {2, "vox"}, {3, "Bass"}, {4, "Vox"}};
    EXPECT_EQ(TunerAdder::tracksLacking(tracks, {"Vox"}), (std::vector<Track>{{2, "vox"}, {3, "Bass"}}));
}

class TunerAdderHostTest : public test::StripHostTest {
public:
    void SetUp() override {
        test::StripHostTest::SetUp();
        platform::SimulatedInspector::MenuPlugin pitch{"Pitch Correction"};
        pitch.category = "Pitch";
        inspector().setMenuPlugins({pitch, {"Channel EQ"}, {"Compressor"}});
    }
    std::vector<Added> add(const std::vector<Track>& tracks, std::function<bool()> stop = [] { return false; }) {
        return TunerAdder::add({"Pitch Correction", std::nullopt}, tracks, pid(), stop);
    }
};

TEST_F(TunerAdderHostTest, EachTrackIsSelectedGivenThePlugInAndItsWindowClosed) {
    // Two tracks of one name are two tracks.
    logic.trackNamed("Keys").rename("Bass");
    const auto added = add({{5, "Bass"}, {8, "Bass"}});
    EXPECT_EQ(added, (std::vector<Added>{{"Bass", true, "Pitch Correction added"},
                                         {"Bass", true, "Pitch Correction added"}}));
    EXPECT_EQ(insertsOf("Bass"), std::vector<std::string>{"Pitch Correction"});
    EXPECT_EQ(logic.strips()[7].inserts, std::vector<std::string>{"Pitch Correction"});
    EXPECT_TRUE(inspector().pluginWindows().empty());
}

TEST_F(TunerAdderHostTest, AStopAtTheStartTouchesNothing) {
    int asked = 0;
    EXPECT_TRUE(add({{2, "Snare"}, {5, "Bass"}}, [&] { return ++asked > 0; }).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(insertsOf("Snare").empty());
    EXPECT_TRUE(events->events().empty());
}

TEST_F(TunerAdderHostTest, ATrackThatCannotBeSelectedIsReportedWithoutAnInsertOrAWait) {
    const double before = slept();
    const auto skipped = add({{99, "Ghost"}});
    EXPECT_EQ(skipped, (std::vector<Added>{{"Ghost", false, "could not be selected"}}));
    EXPECT_LT(slept() - before, TunerAdder::trackPauseSeconds);
    EXPECT_EQ(inspector().pluginMenuOpenings(), 0);

    // The next track follows, and an insert that opens no window closes none.
    spec([](auto& s) { s.opensWindows = false; });
    EXPECT_EQ(add({{99, "Ghost"}, {2, "Snare"}}),
              (std::vector<Added>{{"Ghost", false, "could not be selected"}, {"Snare", true, "Pitch Correction added"}}));
    EXPECT_EQ(insertsOf("Snare"), std::vector<std::string>{"Pitch Correction"});
}

TEST_F(TunerAdderHostTest, AnInsertThatFailsGivesItsOwnSentence) {
    EXPECT_EQ(TunerAdder::add({"Auto-Tune Artist", "Antares"}, {{1, "Kick"}}, pid(), [] { return false; }),
              (std::vector<Added>{{"Kick", false, "Auto-Tune Artist is not in Logic's plug-in menu under Antares."}}));
}

}  // namespace
}  // namespace tavrel
