// The session page's rules without widgets: inspector place, header texts,
// kind words, reveal delays, row facts and menu entries.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "QVXCore/Naming/NamingTemplate.h"
#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"

namespace tavrel::app {
namespace {

using namespace SessionRules;
using K = InspectorPlace::Kind;

TEST(SessionRulesTest, InspectorPlaceByWidth) {
    struct Case {
        int width;
        bool show;
        InspectorPlace expected;
    } cases[] = {
        {1200, true, {K::beside, 300, 48, false}}, {1000, true, {K::beside, 260, 24, false}},
        {980, true, {K::beside, 260, 24, false}},  {979, true, {K::overlay, 300, 48, true}},
        {900, true, {K::overlay, 300, 48, true}},  {1200, false, {K::hidden, 0, 48, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(inspectorPlace(c.width, c.show, true), c.expected) << c.width;
    EXPECT_EQ(inspectorPlace(1200, true, false).kind, K::hidden);
}

SessionScan scanOf(std::optional<std::string> name, std::optional<std::string> failure = std::nullopt) {
    return SessionScan({}, std::nullopt, std::move(name), std::nullopt, {}, std::nullopt, true, 0, {},
                       std::move(failure));
}

TEST(SessionRulesTest, TitleAndDetails) {
    EXPECT_EQ(projectTitle(std::nullopt), "no session");
    const SessionScan failed = scanOf(std::nullopt, "Logic did not answer.");
    EXPECT_EQ(projectTitle(failed), "that scan did not work");
    EXPECT_EQ(detailsLine(failed, std::nullopt, std::nullopt, false, 0, false, true), "Logic did not answer.");
    SessionScan read = scanOf("DaDuVoru");
    EXPECT_EQ(projectTitle(read), "daduvoru");
    read.projectName.reset();
    EXPECT_EQ(projectTitle(read), "untitled");

    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 2, false, true),
              "2 projects open. Scan one to see its tracks.");
    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 1, false, true),
              "1 project open. Scan it to see its tracks.");
    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 0, true, true), "");
    EXPECT_EQ(detailsLine(std::nullopt, std::nullopt, std::nullopt, false, 0, false, false),
              "Open a session in Logic or Pro Tools, then scan what's open.");

    read.tracks.resize(1);
    EXPECT_EQ(detailsLine(read, std::nullopt, std::nullopt, false, 0, false, true), "1 track");
    read.tracks.resize(16);
    ProjectSummary summary;
    summary.tempo = 112.6;
    EXPECT_EQ(detailsLine(read, summary, std::string("A minor"), true, 0, false, true),
              "16 tracks  ·  113 bpm  ·  A minor  ·  live");

    EXPECT_TRUE(showsPartSwitch(true, false));
    EXPECT_FALSE(showsPartSwitch(true, true));
    EXPECT_FALSE(showsPartSwitch(false, false));
}

TEST(SessionRulesTest, KindsPercentsAndSentences) {
    const std::pair<TrackRole, const char*> labels[] = {
        {TrackRole::openHat, "drums"},    {TrackRole::bass808, "bass"},    {TrackRole::bell, "instruments"},
        {TrackRole::vocalChop, "vocals"}, {TrackRole::fx, "fx"},           {TrackRole::bus, "buses"},
        {TrackRole::folder, "buses"},     {TrackRole::unknown, "unknown"},
    };
    for (const auto& [role, label] : labels) EXPECT_EQ(kindLabel(role), label) << role.rawValue();
    EXPECT_EQ(kindWord(TrackRole::openHat), "open hat");
    EXPECT_EQ(percent(0.004), "0%");
    EXPECT_EQ(percent(0.996), "100%");
    EXPECT_EQ(heardSentence(TrackRole::bass808, TrackRole::bass), "The name says bass.");
    EXPECT_EQ(heardSentence(TrackRole::kick, TrackRole::kick), "Agrees with the name.");
    EXPECT_EQ(inspectorTag(5, true), "track 5 · folder");
    EXPECT_EQ(inspectorTag(5, false), "track 5");
}

TEST(SessionRulesTest, RevealDelaysCapAtTheTwentyFourthRow) {
    EXPECT_DOUBLE_EQ(revealDelay(0), 0);
    EXPECT_NEAR(revealDelay(22), 0.77, 1e-9);
    EXPECT_DOUBLE_EQ(revealDelay(23), 0.8);
    EXPECT_DOUBLE_EQ(revealDelay(40), 0.8);
}

TEST(SessionRulesTest, DepthStopsAtSixtyFour) {
    std::map<int, int> parents;
    for (int i = 2; i <= 100; ++i) parents[i] = i - 1;
    EXPECT_EQ(folderDepth(1, parents), 0);
    EXPECT_EQ(folderDepth(3, parents), 2);
    EXPECT_EQ(folderDepth(100, parents), 64);
}

ReviewRow row(int number, std::string name, std::string suggested, bool unsure = false, bool folder = false) {
    ReviewRow r;
    r.track.trackNumber = number;
    r.track.name = name;
    r.track.isFolder = folder;
    r.suggestion.trackNumber = number;
    r.suggestion.currentName = name;
    r.suggestion.suggestedName = suggested;
    r.suggestion.needsReview = unsure;
    r.suggestion.role = folder ? TrackRole::folder : TrackRole::kick;
    return r;
}

TEST(SessionRulesTest, RowFactsAndMenus) {
    std::map<int, std::string> edits{{2, "  Kick 2 "}, {3, "   "}};
    std::set<int> included{1};
    std::map<int, int> parents{{2, 1}, {3, 1}};
    std::set<int> closed{1};
    const auto folders = foldersWithMembers({row(1, "Drums", "Drums", false, true), row(2, "k", "Kick")}, parents);
    const RowInputs in{&edits, &included, &closed, &parents, &folders};

    const auto folder = rowFacts(row(1, "Drums", "Drums", false, true), in);
    EXPECT_EQ(folder.folderClosed, true);
    EXPECT_EQ(folder.kind, "");
    EXPECT_FALSE(folder.changes);

    const auto typed = rowFacts(row(2, "k", "Kick", true), in);
    EXPECT_EQ(typed.name, "Kick 2");
    EXPECT_TRUE(typed.edited);
    EXPECT_FALSE(typed.unsure) << "the pencil takes the first mark place";
    EXPECT_EQ(typed.depth, 1);
    EXPECT_EQ(typed.folderClosed, std::nullopt);

    const auto spaces = rowFacts(row(3, "Kick", "Kick"), in);
    EXPECT_TRUE(spaces.edited);
    EXPECT_EQ(spaces.name, "Kick");
    EXPECT_FALSE(spaces.changes);

    EXPECT_EQ(contextEntries(typed), (std::vector<std::string>{"Use Suggestion", "Keep Current Name", "Include in Tidy",
                                                               "", "Copy New Name", "Show Details"}));
    auto untouchable = folder;
    untouchable.touchable = false;
    untouchable.included = true;
    EXPECT_EQ(contextEntries(untouchable), (std::vector<std::string>{"", "Copy New Name", "Show Details"}));
}

TEST(SessionRulesTest, LikeThisQuestion) {
    LikeThis rule{
        "Kick In", "OS_ICE_kick_loaded", TrackRole::kick, {}, NamingTemplate(NamingTemplate::producer).profile()};
    for (int n = 2; n <= 4; ++n) rule.changes.push_back({n, fmt::format("Kick {}", n), fmt::format("Kick In {}", n)});
    EXPECT_EQ(likeThisQuestion(rule),
              "Name the other 3 kick tracks like “Kick In” too?  "
              "Kick 2 → Kick In 2 · Kick 3 → Kick In 3 · Kick 4 → Kick In 4");
    rule.changes.push_back({5, "Kick 5", "Kick In 5"});
    EXPECT_TRUE(likeThisQuestion(rule).ends_with("Kick 4 → Kick In 4 · …"));
    rule.role = TrackRole::unknown;
    rule.changes.resize(1);
    EXPECT_EQ(likeThisQuestion(rule), "Name the other track like “Kick In” too?  Kick 2 → Kick In 2");
    EXPECT_EQ(demoLine(std::nullopt), "Demo session. Logic is not touched.");
    EXPECT_EQ(demoLine("Not in the demo."), "Not in the demo.");
}

TEST(SessionRulesTest, BoardRowsAndDestinations) {
    // Until the tidy plan exists the rename plan stands in and every track is touchable.
    EXPECT_EQ(boardRow(4, std::nullopt, true), (BoardRow{4, true, std::nullopt, std::nullopt, false, true}));
    const Board board{{1, {1, true, 0xE8B53C, std::string("Drums"), false, true}},
                      {2, {2, false, std::nullopt, std::nullopt, true, true}}};
    EXPECT_EQ(boardRow(3, board, true), (BoardRow{3, false, std::nullopt, std::nullopt, false, false}))
        << "a track the board leaves out is untouchable";
    EXPECT_TRUE(showsDestination(board));
    EXPECT_FALSE(showsDestination(Board{{3, BoardRow{3, true}}}));
    EXPECT_FALSE(showsDestination(std::nullopt));

    struct Case {
        BoardRow after;
        StackKind kind;
        Destination expected;
    } cases[] = {
        {{1, false, std::nullopt, std::string("Drums"), false, true}, StackKind::folder, {"folder", "Drums", false}},
        {{1, false, std::nullopt, std::string("Vox"), true, true},
         StackKind::bus,
         {"arrow.triangle.merge", "Vox", true}},
        {{1, false, std::nullopt, std::nullopt, true, true}, StackKind::bus, {"waveform", "to audio", false}},
        {{1, true, 0x112233, std::nullopt, false, true}, StackKind::folder, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(destination(c.after, c.kind), c.expected) << c.expected.text;
    EXPECT_FALSE(planChanges(BoardRow{1}));
    EXPECT_TRUE(planChanges(BoardRow{1, false, 0x112233}));
}

TEST(SessionRulesTest, ReasonMarks) {
    EXPECT_EQ(firstMark(true, true), (Mark{"pencil", "You typed this name."})) << "typed wins over unsure";
    EXPECT_EQ(firstMark(false, true), (Mark{"questionmark.circle", "Not sure — starts unticked. Click for why."}));
    EXPECT_EQ(firstMark(false, false), std::nullopt);

    struct Case {
        bool byOrvi;
        std::optional<TrackRole> heard;
        bool proTools;
        std::optional<Mark> expected;
    } cases[] = {
        {true, TrackRole::bass, false, Mark{"sparkle", "Identified by ORVI."}},
        {true, std::nullopt, true, Mark{"sparkle", "Identified by listening."}},
        {false, TrackRole::kick, false, Mark{"ear", "Identified by listening — the audio agrees."}},
        {false, TrackRole::openHat, false, Mark{"ear", "Sounds like open hat."}},
        {false, TrackRole::unknown, false, std::nullopt},
        {false, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(secondMark(c.byOrvi, c.heard, TrackRole::kick, c.proTools), c.expected);
}

TEST(SessionRulesTest, RowRevealsStartLaterDownTheList) {
    EXPECT_EQ(rowReveal(std::nullopt, 1, 0), std::nullopt);
    NameReveal reveal{800.0, true, {2}, std::nullopt};
    EXPECT_EQ(rowReveal(reveal, 2, 3), (RowReveal{800.0, 0.035 * 3, true, true}));
    EXPECT_EQ(rowReveal(reveal, 5, 23), (RowReveal{800.0, 0.8, false, true})) << "row 24 on shares the cap";
    EXPECT_EQ(rowReveal(reveal, 5, 60)->delay, 0.8);
    reveal.only = std::set<int>{2};
    EXPECT_EQ(rowReveal(reveal, 5, 1), std::nullopt);
    EXPECT_NE(rowReveal(reveal, 2, 1), std::nullopt);
}

RenameOutcome outcome(int track, std::string before, std::string after, bool renamed = true) {
    RenameOutcome o;
    o.request = {track, before, after};
    o.result = renamed ? RenameOutcome::Result::renamed() : RenameOutcome::Result::refused("No.");
    o.nameBefore = before;
    if (renamed) o.nameAfter = after;
    return o;
}

TEST(SessionRulesTest, TheLastRunShowsAsTheResultWhileItMatchesThePlan) {
    const RenameRun run({outcome(1, "Audio 1", "Kick"), outcome(2, "Audio 2", "Snare"), outcome(3, "x", "y", false)}, 2,
                        false, std::nullopt, {}, 1.0);
    struct Case {
        std::optional<RenameRun> run;
        int changeCount;
        bool expected;
    } cases[] = {
        {run, 2, true},
        {run, 3, false},
        {std::nullopt, 0, false},
        {RenameRun({}, 0, false, std::nullopt, {}, 0), 0, false},
        {RenameRun(run.outcomes, 2, true, std::string("Stopped."), {}, 1.0), 2, false},
    };
    for (const auto& c : cases) EXPECT_EQ(canTidyAgain(c.run, c.changeCount), c.expected) << c.changeCount;
    const auto written = lastRunChanges(run);
    EXPECT_EQ(written.size(), 2u) << "a refused rename wrote nothing";
    EXPECT_EQ(written.at(2), (std::pair<std::string, std::string>{"Audio 2", "Snare"}));
}

TEST(SessionRulesTest, StatusWordTakesTheFirstThatRuns) {
    StatusInputs all{true, std::pair{2, 9}, std::pair{1, 4}, true, true, true, true};
    EXPECT_EQ(statusWord(all), "reading the track list");
    all.isScanning = false;
    EXPECT_EQ(statusWord(all), "listening · 2 of 9");
    all.audioProgress.reset();
    EXPECT_EQ(statusWord(all), "renaming · 1 of 4");
    all.applyProgress.reset();
    EXPECT_EQ(statusWord(all), "colouring by kind");
    EXPECT_EQ(statusWord(StatusInputs{.isPlanning = true}), "asking logic");
    EXPECT_EQ(statusWord(StatusInputs{}), std::nullopt);
    EXPECT_EQ(assistantPill(1, false), "ORVI · identifying 1 track");
    EXPECT_EQ(assistantPill(3, true), "identifying 3 tracks");
    EXPECT_EQ(inspectorHelp(true), "Hide the inspector  ⌥⌘I");
    EXPECT_EQ(inspectorHelp(false), "Show why each track got its name  ⌥⌘I");
}

TEST(SessionRulesTest, OneBannerAtMost) {
    BannerInputs logic{DAWKind::logic, false, false, false, false, "Tavrel", std::nullopt, false};
    EXPECT_EQ(banner(logic), (Banner{"hand.raised", "Tavrel needs Accessibility to read Logic.", false}));
    logic.logicProjectOpen = true;
    EXPECT_EQ(banner(logic), std::nullopt) << "no scan while a Logic project is open";
    logic.hasScan = logic.readable = true;
    EXPECT_EQ(banner(logic)->text, "Tavrel needs Accessibility to change Logic.");
    logic.accessibilityOn = true;
    EXPECT_EQ(banner(logic), std::nullopt);

    BannerInputs live{DAWKind::ableton, false, true, true, false, "Tavrel", std::string("Checking Live…"), true};
    EXPECT_EQ(banner(live), (Banner{"cable.connector", "Checking Live…", true})) << "Accessibility is Logic's";
    live.liveNote.reset();
    EXPECT_EQ(banner(live), std::nullopt);
}

TEST(SessionRulesTest, PictureKeyTempoAndStartTiles) {
    EXPECT_EQ(pictureLabel(DAWKind::logic), "logic");
    EXPECT_EQ(pictureLabel(DAWKind::ableton), "live");
    EXPECT_EQ(pictureLabel(DAWKind::proTools), "pro tools");
    EXPECT_EQ(pictureFileType(std::filesystem::path("/m/daduvoru.logicx")), "logicx");
    EXPECT_EQ(pictureFileType(std::filesystem::path("/m/daduvoru")), std::nullopt);
    EXPECT_EQ(pictureFileType(std::nullopt), std::nullopt);

    ProjectSummary summary;
    summary.tempo = 112.6;
    EXPECT_EQ(keyTempoLines(summary, std::string("c major")),
              (std::vector<std::string>{"tempo  113 bpm", "key  c major"}));
    EXPECT_EQ(keyTempoLines(std::nullopt, std::nullopt).size(), 1u);

    const auto tiles = startTiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].symbol, "rectangle.stack");
    EXPECT_EQ(tiles[1].title, "check the list");
    EXPECT_EQ(tiles[2].symbol, "sparkles");
}

TEST(SessionRulesTest, AnUntouchableRowCannotBeTicked) {
    std::map<int, std::string> edits;
    std::set<int> included{2};
    const std::optional<Board> board = Board{{1, BoardRow{1, true}}};
    RowInputs in{&edits, &included, nullptr, nullptr, nullptr};
    in.board = &board;
    const auto facts = rowFacts(row(2, "k", "Kick"), in);
    EXPECT_FALSE(facts.touchable);
    EXPECT_EQ(contextEntries(facts),
              (std::vector<std::string>{"Keep Current Name", "", "Copy New Name", "Show Details"}));
}

}  // namespace
}  // namespace tavrel::app
