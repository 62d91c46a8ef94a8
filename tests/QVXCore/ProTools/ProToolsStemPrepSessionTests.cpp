#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ProToolsSimFixture.h"
#include "QVXCore/ProTools/ProToolsStemPrep.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
namespace Prep = ProToolsStemPrep;
using Event = Prep::Event;
using Kind = Prep::Event::Kind;

class ProToolsStemPrepSessionTest : public ProToolsSimTest {
protected:
    void SetUp() override {
        ProToolsSimTest::SetUp();
        // The run's scratch folder lands here, where the test can look.
        if (const char* old = std::getenv("TMPDIR")) oldTemp_ = old;
        ::setenv("TMPDIR", scratch_.path().c_str(), 1);
    }
    void TearDown() override {
        if (oldTemp_)
            ::setenv("TMPDIR", oldTemp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ProToolsSimTest::TearDown();
    }

    StemPrep::Item stem(const std::string& file, const std::string& name,
                        std::optional<std::string> folder = std::nullopt, float peak = 0.5f) {
        StemPrep::Item item;
        item.file = writeWave(file, peak);
        item.name = name;
        item.folder = std::move(folder);
        return item;
    }

    Sim::Track folderTrack(const std::string& name, bool open) {
        Sim::Track t;
        t.name = name;
        t.type = "TT_BasicFolder";
        t.open = open;
        return pt_.addTrack(t);
    }
    Sim::Track trackIn(const std::string& name, const std::string& folder) {
        Sim::Track t;
        t.name = name;
        t.parentFolder = folder;
        return pt_.addTrack(t);
    }

    PTSLClient::Result<Prep::Result> place(ProTools& pro, const std::vector<StemPrep::Item>& stems,
                                           const Prep::Placements& placements = {}, bool oneByOne = false) {
        return Prep::run(
            stems, pro, [this](const StemPrep::Item& s, const Event& e) { events_.emplace_back(s.name, e); },
            [] { return false; }, oneByOne, placements);
    }

    std::vector<std::string> trackNames() const {
        std::vector<std::string> out;
        for (const auto& t : pt_.state().tracks) out.push_back(t.name);
        return out;
    }
    std::optional<std::string> folderOf(const std::string& track) const {
        return pt_.state().track(track)->parentFolder;
    }
    // The file names of each import onto new tracks.
    std::vector<std::vector<std::string>> imports() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& body : bodies(Sim::importAudio)) {
            out.emplace_back();
            for (const auto& file : body["audio_data"]["file_list"])
                out.back().push_back(fs::path(file.get<std::string>()).filename().string());
        }
        return out;
    }
    std::vector<std::string> selections() const {
        std::vector<std::string> out;
        for (const auto& body : bodies(Sim::selectTracksByName)) out.push_back(body["track_names"][0]);
        return out;
    }
    // Clips on the track, as (start, level).
    std::vector<std::pair<int64_t, double>> clipsOn(const std::string& track) const {
        std::vector<std::pair<int64_t, double>> out;
        for (const auto& c : pt_.state().clips)
            if (c.track == track) out.emplace_back(c.start, c.level.value_or(-1));
        return out;
    }
    bool scratchIsGone() const { return fs::is_empty(scratch_.path()); }

    TempDir scratch_;
    std::optional<std::string> oldTemp_;
    std::vector<std::pair<std::string, Event>> events_;
};

TEST_F(ProToolsStemPrepSessionTest, NothingToPlaceOrStoppedAtOnceSendsNothing) {
    auto pro = connect();
    auto result = place(*pro, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Prep::Result{});

    const auto stopped = Prep::run({stem("Kick.wav", "Kick")}, *pro, nullptr, [] { return true; }, false, {});
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->stopped);
    EXPECT_TRUE(stopped->made.empty());
    EXPECT_TRUE(pt_.commandLog().empty());
    EXPECT_TRUE(scratchIsGone());
}

TEST_F(ProToolsStemPrepSessionTest, FolderStemsGoInBatchesAfterTheLastTrackMadeThere) {
    auto pro = connect();
    addTrack("Click");
    folderTrack("Drums", false);
    trackIn("OH", "Drums");
    folderTrack("Bass", true);

    const std::vector<StemPrep::Item> stems{
        stem("kick.wav", "Kick", "Drums"), stem("snare.wav", "Snare", "Drums"), stem("Hat.wav", "Hat", "Drums"),
        stem("sub.wav", "Sub", "Bass"),    stem("perc.wav", "Perc", "Drums"),
    };
    const auto result = place(*pro, stems);
    ASSERT_TRUE(result) << result.error().description();

    EXPECT_EQ(result->made, (std::vector<std::string>{"Kick", "Snare", "Hat", "Sub", "Perc"}));
    EXPECT_TRUE(result->problems.empty());
    EXPECT_EQ(result->leftOut, 0);
    EXPECT_EQ(imports(),
              (std::vector<std::vector<std::string>>{{"kick.wav", "snare.wav", "Hat.wav"}, {"sub.wav"}, {"perc.wav"}}));
    EXPECT_EQ(selections(), (std::vector<std::string>{"Drums", "Bass", "Hat"}));
    EXPECT_EQ(trackNames(),
              (std::vector<std::string>{"Click", "Drums", "Kick", "Snare", "Hat", "Perc", "OH", "Bass", "Sub"}));
    for (const char* name : {"Kick", "Snare", "Hat", "Perc"}) EXPECT_EQ(folderOf(name), "Drums") << name;
    EXPECT_EQ(folderOf("Sub"), "Bass");

    // The closed folder was opened for the run and closed after it.
    const auto opens = bodies(Sim::setTrackOpenState);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0], (Json::Value{{"track_names", {"Drums"}}, {"enabled", true}}));
    EXPECT_EQ(opens[1], (Json::Value{{"track_names", {"Drums"}}, {"enabled", false}}));
    EXPECT_FALSE(pt_.state().track("Drums")->open);

    const auto inDrums = Event::inTrack("Drums");
    EXPECT_EQ(events_, (std::vector<std::pair<std::string, Event>>{
                           {"Kick", Event::goingIn()},
                           {"Snare", Event::goingIn()},
                           {"Hat", Event::goingIn()},
                           {"Kick", inDrums},
                           {"Snare", inDrums},
                           {"Hat", inDrums},
                           {"Sub", Event::goingIn()},
                           {"Sub", Event::inTrack("Bass")},
                           {"Perc", Event::goingIn()},
                           {"Perc", inDrums},
                       }));

    // Pro Tools was handed copies in an unguessable scratch folder, gone now.
    const fs::path copy = bodies(Sim::importAudio)[0]["audio_data"]["file_list"][0].get<std::string>();
    EXPECT_EQ(copy.parent_path().filename(), "0");
    EXPECT_TRUE(Text::Regex("brisolt-prep-[0-9A-Za-z]{6}").fullMatch(copy.parent_path().parent_path().filename().string()))
        << copy;
    EXPECT_EQ(copy.parent_path().parent_path().parent_path(), scratch_.path());
    EXPECT_TRUE(scratchIsGone());
}

TEST_F(ProToolsStemPrepSessionTest, BeforeFolderStatesCanBeSetClosedFoldersAreLeftAlone) {
    auto pro = connect("2024.3");
    folderTrack("Drums", false);
    trackIn("OH", "Drums");

    const auto result = place(*pro, {stem("kick.wav", "Kick", "Drums")});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(bodies(Sim::setTrackOpenState).empty());
    EXPECT_EQ(selections(), (std::vector<std::string>{"Drums"}));
    // Pro Tools puts tracks after a closed folder, outside it.
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Drums", "OH", "Kick"}));
    EXPECT_EQ(events_.back(), (std::pair<std::string, Event>{"Kick", Event::inTrack(std::nullopt)}));
}

TEST_F(ProToolsStemPrepSessionTest, TopLevelStemsFollowTheLastTopLevelTrackAndPairSidesGoAlone) {
    auto pro = connect();
    addTrack("Click");
    folderTrack("FX", true);
    Sim::Track verb;
    verb.name = "Verb";
    verb.parentFolder = "FX";
    verb.selected = true;
    pt_.addTrack(verb);

    const std::vector<StemPrep::Item> stems{stem("Lead.wav", "Lead"), stem("Real.wav", "Real"),
                                            stem("Kick L.wav", "Kick L"), stem("Kick R.wav", "Kick R")};
    const auto result = place(*pro, stems);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(imports(),
              (std::vector<std::vector<std::string>>{{"Lead.wav", "Real.wav"}, {"Kick L.wav"}, {"Kick R.wav"}}));
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Click", "Lead", "Real", "Kick L", "Kick R", "FX", "Verb"}));
    for (const auto& [name, event] : events_) EXPECT_TRUE(event.kind != Kind::inTrack || !event.folder) << name;
}

TEST_F(ProToolsStemPrepSessionTest, OneByOneImportsEachStemAlone) {
    auto pro = connect();
    folderTrack("Keys", true);
    const auto result = place(*pro, {stem("A.wav", "A", "Keys"), stem("B.wav", "B", "Keys")}, {}, true);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(imports(), (std::vector<std::vector<std::string>>{{"A.wav"}, {"B.wav"}}));
    EXPECT_EQ(selections(), (std::vector<std::string>{"Keys", "A"}));
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Keys", "A", "B"}));
}

TEST_F(ProToolsStemPrepSessionTest, ANumberedTrackIsFoundButNeverALongerName) {
    auto pro = connect();
    addTrack("Kick");
    const std::vector<StemPrep::Item> stems{stem("Kick Top.wav", "Top"), stem("Kick.wav", "Kick In")};
    const auto result = place(*pro, stems);
    ASSERT_TRUE(result) << result.error().description();
    // Pro Tools called the second new track "Kick.1": that one is renamed,
    // "Kick Top" is left to its own stem and the old Kick is untouched.
    EXPECT_EQ(result->made, (std::vector<std::string>{"Top", "Kick In"}));
    EXPECT_TRUE(result->problems.empty());
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Kick", "Top", "Kick In"}));
}

TEST_F(ProToolsStemPrepSessionTest, StemsLandOnTheirOwnTracksHoweverProToolsNamesThem) {
    using Naming = Sim::TrackNaming;
    using Names = std::vector<std::string>;
    const Names made{"BV High", "BV Low", "Vox Double", "Kick In"};
    struct Case {
        std::string name;
        Naming naming;
        bool ids;
        Names tracks;    // the session's tracks afterwards
        Names made;      // the stems that went in
        Names problems;
    };
    const Names noTrack{"Backing Vocals High.wav: no new track found for it.",
                        "Backing Vocals Low.wav: no new track found for it.",
                        "Vox #1 (dbl).wav: no new track found for it.", "Kick.wav: no new track found for it."};
    const Case cases[] = {
        {"named as the files", Naming::asFile, true, {"Kick Top", "BV High", "BV Low", "Vox Double", "Kick In"}, made, {}},
        {"names cut short", Naming::shortened, true, {"Kick Top", "BV High", "BV Low", "Vox Double", "Kick In"}, made, {}},
        {"characters replaced", Naming::replaced, true, {"Kick Top", "BV High", "BV Low", "Vox Double", "Kick In"}, made,
         {}},
        {"numbered", Naming::numbered, true, {"Kick Top", "BV High", "BV Low", "Vox Double", "Kick In"}, made, {}},
        // Without ids only the names tell, and no older track is ever taken.
        {"no ids, named as the files", Naming::asFile, false, {"Kick Top", "BV High", "BV Low", "Vox Double", "Kick In"},
         made, {}},
        {"no ids, numbered", Naming::numbered, false,
         {"Kick Top", "Backing Vocals High 1", "Backing Vocals Low 2", "Vox #1 (dbl) 3", "Kick 4"}, {}, noTrack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        auto pro = connect();
        addTrack("Kick Top");
        pt_.edit([&](Sim::State& state) {
            state.importedTrackNames = c.naming;
            state.listsTrackIds = c.ids;
        });
        const std::vector<StemPrep::Item> stems{
            stem("Backing Vocals High.wav", "BV High", std::nullopt, 0.2f),
            stem("Backing Vocals Low.wav", "BV Low", std::nullopt, 0.4f),
            stem("Vox #1 (dbl).wav", "Vox Double", std::nullopt, 0.6f), stem("Kick.wav", "Kick In", std::nullopt, 0.8f)};
        const auto result = place(*pro, stems);
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_EQ(imports().size(), 1u);
        EXPECT_EQ(trackNames(), c.tracks);
        EXPECT_EQ(result->made, c.made);
        EXPECT_EQ(result->problems, c.problems);
        EXPECT_EQ(result->leftOut, 0);
        EXPECT_TRUE(clipsOn("Kick Top").empty());
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            const auto clips = clipsOn(c.made[i]);
            EXPECT_EQ(clips.size(), 1u) << c.made[i];
            if (!clips.empty()) {
                EXPECT_NEAR(clips[0].second, 0.2 * static_cast<double>(i + 1), 0.01) << c.made[i];
            }
        }
    }
}

TEST_F(ProToolsStemPrepSessionTest, SameNamedFilesOfOneBatchKeepTheirOwnAudio) {
    auto pro = connect();
    const std::vector<StemPrep::Item> stems{stem("A/Snare.wav", "Snare A", std::nullopt, 0.25f),
                                            stem("B/Snare.wav", "Snare B", std::nullopt, 0.75f)};
    const auto result = place(*pro, stems);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(imports(), (std::vector<std::vector<std::string>>{{"Snare.wav", "Snare 2.wav"}}));
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Snare A", "Snare B"}));
    ASSERT_EQ(clipsOn("Snare A").size(), 1u);
    ASSERT_EQ(clipsOn("Snare B").size(), 1u);
    EXPECT_NEAR(clipsOn("Snare A")[0].second, 0.25, 0.01);
    EXPECT_NEAR(clipsOn("Snare B")[0].second, 0.75, 0.01);
}

TEST_F(ProToolsStemPrepSessionTest, AtTheTrackLimitLaterStemsAreLeftOut) {
    auto pro = connect();
    for (int i = 1; i <= 6; ++i) addTrack(fmt::format("Old {}", i));
    // Pro Tools Intro: new audio tracks stop at eight.
    pt_.edit([](Sim::State& s) { s.audioTrackLimit = 8; });
    const auto before = pro->tracks();
    ASSERT_TRUE(before);
    EXPECT_EQ(Prep::tracksLeft(ProToolsTier::intro, *before), 2);
    pt_.clearRequests();

    const std::vector<StemPrep::Item> stems{stem("a.wav", "A"), stem("b.wav", "B"),        stem("c.wav", "C"),
                                            stem("d.wav", "D"), stem("e.wav", "E", "Vox"), stem("f.wav", "F")};
    Prep::Placements placements{{stems[5].file, Prep::Placement(48'000, {}, std::nullopt)}};
    const auto result = place(*pro, stems, placements);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->made, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(result->leftOut, 4);
    EXPECT_TRUE(result->problems.empty());
    EXPECT_EQ(imports().size(), 1u);
    EXPECT_EQ(Prep::trackLimitProblem(ProToolsTier::intro, result->leftOut, static_cast<int>(stems.size())),
              "Pro Tools Intro takes 8 audio tracks: 2 of 6 stems went in.");
    EXPECT_EQ(events_, (std::vector<std::pair<std::string, Event>>{
                           {"A", Event::goingIn()},
                           {"B", Event::goingIn()},
                           {"C", Event::goingIn()},
                           {"D", Event::goingIn()},
                           {"A", Event::inTrack(std::nullopt)},
                           {"B", Event::inTrack(std::nullopt)},
                           {"C", Event::overLimit()},
                           {"D", Event::overLimit()},
                           {"E", Event::overLimit()},
                           {"F", Event::overLimit()},
                       }));
}

TEST_F(ProToolsStemPrepSessionTest, PlacementsStartLaterOrGoOntoAnExistingTrack) {
    auto pro = connect();
    folderTrack("Vocals", true);
    trackIn("Lead Vox", "Vocals");

    const auto late = stem("Pad.wav", "Pad");
    const auto take = stem("Take.wav", "Take");
    const Prep::Placement onto(48'000, {{writeWave("Take 2.wav", 0.5f), 144'000}}, "Lead Vox");
    const auto result = place(*pro, {late, take}, {{late.file, {96'000, {}, std::nullopt}}, {take.file, onto}});
    ASSERT_TRUE(result) << result.error().description();

    EXPECT_EQ(result->made, (std::vector<std::string>{"Pad", "Lead Vox"}));
    EXPECT_EQ(imports(), (std::vector<std::vector<std::string>>{{"Pad.wav"}}));
    EXPECT_EQ(lastBody(Sim::importAudio)["audio_data"]["location"], "ML_Spot");
    EXPECT_EQ(clipsOn("Pad"), (std::vector<std::pair<int64_t, double>>{{96'000, 0.5}}));
    const auto onVox = clipsOn("Lead Vox");
    ASSERT_EQ(onVox.size(), 2u);
    EXPECT_EQ(onVox[0].first, 48'000);
    EXPECT_EQ(onVox[1].first, 144'000);
    EXPECT_EQ(
        std::vector(events_.end() - 2, events_.end()),
        (std::vector<std::pair<std::string, Event>>{{"Take", Event::goingIn()}, {"Take", Event::inTrack("Vocals")}}));
}

TEST_F(ProToolsStemPrepSessionTest, AStemThatCannotGoOntoItsTrackGetsOneOfItsOwn) {
    auto pro = connect();
    const auto vox = stem("Vox.wav", "Vox");
    const auto result = place(*pro, {vox}, {{vox.file, {std::nullopt, {}, "Nope"}}});
    ASSERT_TRUE(result) << result.error().description();
    ASSERT_EQ(result->problems.size(), 1u);
    EXPECT_TRUE(result->problems[0].starts_with("Vox.wav couldn't go on Nope (PT_"));
    EXPECT_TRUE(result->problems[0].ends_with("); it came in on a track of its own."));
    EXPECT_EQ(result->made, (std::vector<std::string>{"Vox"}));
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Vox"}));
    EXPECT_EQ(events_,
              (std::vector<std::pair<std::string, Event>>{
                  {"Vox", Event::goingIn()}, {"Vox", Event::goingIn()}, {"Vox", Event::inTrack(std::nullopt)}}));
}

TEST_F(ProToolsStemPrepSessionTest, PiecesThatFailFallBackToTheWholeFileOrSaySo) {
    auto pro = connect();
    const auto piece = writeWave("Gtr 2.wav", 0.5f);
    const auto whole = writeWave("Gtr whole.wav", 0.5f);

    // All goes well: the second stretch lands at its place.
    const auto gtr = stem("Gtr.wav", "Guitar");
    Prep::Placement placement(std::nullopt, {{piece, 96'000}}, std::nullopt);
    placement.whole = whole;
    auto result = place(*pro, {gtr}, {{gtr.file, placement}});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(result->problems.empty());
    EXPECT_EQ(clipsOn("Guitar").size(), 2u);
    EXPECT_EQ(clipsOn("Guitar")[1].first, 96'000);

    // The pieces' import fails: the whole file goes in at the start instead.
    const auto bass = stem("Bs.wav", "Bass");
    pt_.failNext(Sim::importAudioToClipList, "PT_FileError", "Disk full.");
    result = place(*pro, {bass}, {{bass.file, placement}});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->problems, (std::vector<std::string>{"Bass: silence left in (PT_FileError: Disk full.)."}));
    EXPECT_EQ(clipsOn("Bass").size(), 2u);
    EXPECT_EQ(clipsOn("Bass")[1].first, 0);

    // No clip for the piece and no whole file: only the first stretch.
    const auto keys = stem("Ks.wav", "Keys");
    placement.whole.reset();
    pt_.setHandler(Sim::importAudioToClipList,
                   [](const Sim::Request&) { return Sim::Answer::done(R"({"file_list":[]})"); });
    result = place(*pro, {keys}, {{keys.file, placement}});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->problems, (std::vector<std::string>{
                                    "Keys: only its first stretch came in (Pro Tools' scripting server: no clip for "
                                    "Gtr 2.wav)."}));
    EXPECT_EQ(clipsOn("Keys").size(), 1u);
}

TEST_F(ProToolsStemPrepSessionTest, AFolderThatStaysUnselectedIsTriedFiveTimes) {
    auto pro = connect();
    folderTrack("Drums", true);
    pt_.setHandler(Sim::selectTracksByName, [](const Sim::Request&) { return Sim::Answer::done(); });
    const auto result = place(*pro, {stem("kick.wav", "Kick", "Drums")});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(selections().size(), 5u);
    EXPECT_EQ(clock_->slept(), platform::Seconds(4));
    EXPECT_EQ(result->problems,
              (std::vector<std::string>{"Drums couldn't be selected; its stems may land outside it."}));
    EXPECT_EQ(result->made, (std::vector<std::string>{"Kick"}));
}

TEST_F(ProToolsStemPrepSessionTest, AFailedImportOrCopyEndsTheRunButClosesFoldersAndClearsUp) {
    auto pro = connect();
    folderTrack("Drums", false);
    pt_.failNext(Sim::importAudio, "PT_UnknownError", "Broken.");
    const auto failed = place(*pro, {stem("Lead.wav", "Lead"), stem("kick.wav", "Kick", "Drums")});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), PTSLClient::Failure::commandError("PT_UnknownError", "Broken."));
    EXPECT_EQ(imports().size(), 1u);
    EXPECT_EQ(events_, (std::vector<std::pair<std::string, Event>>{{"Lead", Event::goingIn()}}));
    EXPECT_TRUE(scratchIsGone());

    // The first batch goes in; the folder's stem has no file any more.
    pt_.clearRequests();
    events_.clear();
    const auto kick = stem("kick.wav", "Kick", "Drums");
    fs::remove(kick.file);
    const auto missing = place(*pro, {stem("Lead.wav", "Lead"), kick});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), PTSLClient::Failure::local("kick.wav couldn't be copied for Pro Tools (errno 2)."));
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Drums", "Lead"}));
    EXPECT_EQ(events_,
              (std::vector<std::pair<std::string, Event>>{
                  {"Lead", Event::goingIn()}, {"Lead", Event::inTrack(std::nullopt)}, {"Kick", Event::goingIn()}}));
    const auto opens = bodies(Sim::setTrackOpenState);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1]["enabled"], false);
    EXPECT_FALSE(pt_.state().track("Drums")->open);
    EXPECT_TRUE(scratchIsGone());
}

}  // namespace
}  // namespace tavrel::test
