// Which tracks of a Live set become stems, and the words for the others;
// which file Live wrote belongs to which track; how long a render must be;
// a dialog's buttons and the refusal of Live before 12.
#include <gtest/gtest.h>

#include "LiveExportTestSupport.h"
#include "QVXCore/LiveExport/LiveExport.h"

namespace tavrel {
namespace {

using test::TrackFixture;
using T = TrackFixture;
using Names = std::vector<std::string>;
using Chosen = std::optional<Names>;

struct ChoiceCase {
    const char* what;
    std::vector<AbletonBridge::Track> tracks;
    Chosen chosen;
    Names exported, leftOut;
};

TEST(LiveExportChoice, ChooseTracksGivesOneReasonForEachTrackLeftOut) {
    const std::vector<ChoiceCase> cases = {
        {"a muted track in a muted group is muted only",
         {T(0, "Drums").folder().clips(0).muted(), T(1, "Kick").in("Drums").clips(2).muted()},
         std::nullopt, {}, {"Kick: muted"}},
        {"a track in a muted group",
         {T(0, "Drums").folder().muted(), T(1, "Kick").in("Drums").clips(2).muted(false)},
         std::nullopt, {}, {"Kick: in the muted group \"Drums\""}},
        {"the muted group found further out",
         {T(0, "All").folder().muted(), T(1, "Drums").folder().in("All"), T(2, "Kick").in("Drums").clips(1)},
         std::nullopt, {}, {"Kick: in the muted group \"All\""}},
        {"a group missing from the set", {T(3, "Kick").in("Gone").clips(1)}, std::nullopt, {"Kick"}, {}},
        {"groups in a loop",
         {T(0, "A").folder().in("B").muted(false), T(1, "B").folder().in("A"), T(2, "Kick").in("A").clips(1)},
         std::nullopt, {"Kick"}, {}},
        {"clipless tracks are silent without chosen names",
         {T(0, "Empty").clips(0), T(1, "Unknown"), T(2, "Bass").clips(3)}, std::nullopt, {"Bass"}, {}},
        {"with chosen names they say so",
         {T(0, "Empty").clips(0), T(1, "Unknown"), T(2, "Bass").clips(3)}, Names{"Unknown", "Empty"}, {},
         {"Empty: no clips", "Unknown: no clips"}},
        {"clips only in the Session",
         {T(0, "Keys").clips(2).arrangement(0), T(1, "Pad").clips(2)}, std::nullopt, {"Pad"},
         {"Keys: its clips are only in the Session, not the Arrangement"}},
        {"a chosen group name gives nothing, a missing one comes last",
         {T(0, "Drums").folder(), T(1, "Kick").in("Drums").clips(1).muted(), T(2, "Bass").clips(1)},
         Names{"Gone", "Drums", "Kick", "Bass"}, {"Bass"}, {"Kick: muted", "Gone: not in the set"}},
        {"an empty chosen list", {T(0, "Bass").clips(1)}, Names{}, {}, {}},
        {"by index, and both of two alike",
         {T(4, "Vox").clips(1), T(1, "Vox").clips(1), T(2, "Bass").clips(1)}, std::nullopt,
         {"Vox", "Bass", "Vox"}, {}},
    };
    for (const auto& c : cases) {
        const auto choice = LiveExport::chooseTracks(c.tracks, c.chosen);
        EXPECT_EQ(choice.exported, c.exported) << c.what;
        EXPECT_EQ(choice.leftOut, c.leftOut) << c.what;
    }
}

TEST(LiveExportChoice, GroupLookUpsFindTheFirstTrackOfAName) {
    // The second "Drums" is muted, but a group is looked up by name and the first one wins.
    const std::vector<AbletonBridge::Track> tracks = {T(0, "Drums").folder(), T(1, "Drums").folder().muted(),
                                                      T(2, "Kick").in("Drums").clips(1)};
    EXPECT_EQ(LiveExport::chooseTracks(tracks, std::nullopt).exported, Names{"Kick"});
}

TEST(LiveExportChoice, GroupStemsExportTheGroupsThatSoundAndNameTheMutedOnes) {
    const std::vector<ChoiceCase> cases = {
        {"one audible and one muted member",
         {T(0, "Drums").folder(), T(1, "Kick").in("Drums").clips(1), T(2, "Snare").in("Drums").clips(1).muted()},
         std::nullopt, {"Drums"}, {}},
        {"all members muted or clipless",
         {T(0, "Drums").folder(), T(1, "Kick").in("Drums").clips(1).muted(), T(2, "Snare").in("Drums").clips(0)},
         std::nullopt, {}, {}},
        {"a muted group",
         {T(0, "Drums").folder().muted(), T(1, "Kick").in("Drums").clips(1)}, std::nullopt, {}, {"Drums: muted"}},
        {"an ungrouped track under its own name, the arrangement count first",
         {T(2, "Bass").clips(0).arrangement(2), T(1, "Keys").clips(4).arrangement(0), T(0, "Vox").muted()},
         std::nullopt, {"Bass"}, {"Vox: muted"}},
        {"a nested group counts for the outermost",
         {T(0, "Band").folder(), T(1, "Drums").folder().in("Band"), T(2, "Kick").in("Drums").clips(1)},
         std::nullopt, {"Band"}, {}},
    };
    for (const auto& c : cases) {
        const auto choice = LiveExport::chooseGroupStems(c.tracks);
        EXPECT_EQ(choice.exported, c.exported) << c.what;
        EXPECT_EQ(choice.leftOut, c.leftOut) << c.what;
    }
}

TEST(LiveExportChoice, FilesPairWithTheLongestTrackNameFirst) {
    using Pairs = std::map<std::string, std::string>;
    EXPECT_EQ(LiveExport::matchFileNames({"song kick", "song sub kick"}, {"Kick", "Sub Kick"}),
              (Pairs{{"Kick", "song kick"}, {"Sub Kick", "song sub kick"}}));
    // Blanks in a name are not underscores in a file.
    EXPECT_EQ(LiveExport::matchFileNames({"song_lead_vox"}, {"Lead Vox"}), Pairs{});
    EXPECT_EQ(LiveExport::matchFileNames({"Song Lead Vox"}, {"Lead Vox"}), (Pairs{{"Lead Vox", "Song Lead Vox"}}));
    // Not a word ending: "Kick" is not at the end of "song skick".
    EXPECT_EQ(LiveExport::matchFileNames({"song skick"}, {"Kick"}), Pairs{});

    for (const char* file : {"mix-bass-sub", "mix bass_sub", "Bass:Sub", "BASS_SUB"})
        EXPECT_EQ(LiveExport::matchFileNames({file}, {"Bass/Sub"}), (Pairs{{"Bass/Sub", file}})) << file;
    // A file once taken is no other track's.
    EXPECT_EQ(LiveExport::matchFileNames({"x kick"}, {"Kick", "kick"}), (Pairs{{"Kick", "x kick"}}));
}

TEST(LiveExportChoice, RenderLengthCoversWholeBarsAndOneMore) {
    struct Case {
        const char* what;
        std::optional<double> last, length;
        std::optional<std::int64_t> numerator, denominator;
        std::optional<double> beats;
    };
    const Case cases[] = {
        {"4/4, last event 33.5", 33.5, std::nullopt, 4, 4, 40},
        {"6/8 has three beats a bar", 7, std::nullopt, 6, 8, 12},
        {"no signature is 4/4", 8, std::nullopt, std::nullopt, std::nullopt, 12},
        {"a zero signature is 4/4", 8, std::nullopt, 0, 4, 12},
        {"the song's length when nothing plays", 0, 64, 4, 4, 68},
        {"neither", 0, 0, 4, 4, std::nullopt},
        {"none reported", std::nullopt, std::nullopt, 4, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        AbletonBridge::Song song;
        song.lastEventTime = c.last;
        song.songLength = c.length;
        song.signatureNumerator = c.numerator;
        song.signatureDenominator = c.denominator;
        const auto range = LiveExport::renderLength(song);
        ASSERT_EQ(range.has_value(), c.beats.has_value()) << c.what;
        if (range) {
            EXPECT_EQ(range->length, *c.beats) << c.what;
            EXPECT_EQ(range->start, 0);
            EXPECT_FALSE(range->loopOn);
        }
    }
    AbletonBridge::Song looped;
    looped.songLength = 16;
    looped.loop = AbletonBridge::Loop{true, 4, 8};
    EXPECT_TRUE(LiveExport::renderLength(looped)->loopOn);
}

TEST(LiveExportChoice, DialogButtonsDropEmptyTitles) {
    auto control = [](std::string role, std::optional<std::string> title, std::optional<std::string> desc) {
        DialogControl c;
        c.role = std::move(role);
        c.title = std::move(title);
        c.desc = std::move(desc);
        return CollectedControl{platform::AXElement(), c};
    };
    const auto buttons = LiveExport::dialogButtons({control("AXButton", "Export", "x"),
                                                    control("AXButton", "", "Close"),
                                                    control("AXButton", std::nullopt, "Cancel"),
                                                    control("AXStaticText", "Export", std::nullopt),
                                                    control("AXButton", std::nullopt, std::nullopt)});
    std::vector<std::string> labels;
    for (const auto& b : buttons) labels.push_back(b.label);
    EXPECT_EQ(labels, (Names{"Export", "Cancel"}));
}

TEST(LiveExportChoice, RefusesLiveBefore12) {
    test::ScopedWorkspace workspace;
    workspace->add({101, "com.ableton.live", std::nullopt, "11.3.4", "Live", false, false});
    workspace->add({102, "com.ableton.live", std::nullopt, "12.0", "Live", false, false});
    workspace->add({103, "com.ableton.live", std::nullopt, "Beta 12", "Live", false, false});
    EXPECT_EQ(LiveExport::versionProblem(101), "Auto export needs Live 12 \u2014 this is Live 11.");
    EXPECT_EQ(LiveExport::versionProblem(102), std::nullopt);
    EXPECT_EQ(LiveExport::versionProblem(103), std::nullopt);
    EXPECT_EQ(LiveExport::versionProblem(999), std::nullopt);
    EXPECT_EQ(LiveExport::runningVersion(), "11.3.4");
}

}  // namespace
}  // namespace tavrel
