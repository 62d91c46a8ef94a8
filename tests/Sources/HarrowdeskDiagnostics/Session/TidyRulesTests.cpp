// What the session page says about a tidy, without widgets: the tidy
// button, the notes, the menus' titles, the bar's chips and the group panel.
#include <gtest/gtest.h>

#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"
#include "Sources/HarrowdeskDiagnostics/Session/TidyRules.h"
#include "TestSupport/AppState.h"

namespace tavrel::app {
namespace {

using namespace TidyRules;

class TidyRulesTest : public test::AppStateTest {};

TEST_F(TidyRulesTest, TheTidyButtonsTitleAndHelp) {
    EXPECT_EQ(tidyTitle(false, 5), "tidy 5");
    EXPECT_EQ(tidyTitle(true, 5), "tidy again");
    EXPECT_EQ(tidyTitle(false, 0), "tidy");
    // "tidy again" only after a whole run that applied as many as the plan counts now.
    auto again = [](std::int64_t applied, bool halted, int changes) {
        std::optional<RenameRun> run = RenameRun({}, applied, halted, std::nullopt, {}, 1);
        return tidyTitle(SessionRules::canTidyAgain(run, changes), changes);
    };
    EXPECT_EQ(again(5, false, 5), "tidy again");
    EXPECT_EQ(again(4, false, 5), "tidy 5");
    EXPECT_EQ(again(5, true, 5), "tidy 5");

    // The first sentence that applies, in order.
    struct Case {
        HelpInputs in;
        std::string help;
    };
    const std::string problem = "Two groups have the same name.";
    const std::vector<Case> cases{
        {{DAWKind::logic, false, "a live note", problem, true}, "Needs Accessibility — allow it above."},
        {{DAWKind::ableton, false, "The set open in Live is not linked.", problem, true},
         "The set open in Live is not linked."},
        {{DAWKind::logic, true, std::nullopt, problem, true}, problem},
        {{DAWKind::proTools, true, std::nullopt, std::nullopt, true},
         "Do what the list shows, in Pro Tools, in one go — saved first; undo takes it all back.  ⌘↩"},
        {{DAWKind::logic, true, std::nullopt, std::nullopt, false},
         "Nothing to change: every ticked track already is as the list shows."},
    };
    for (const auto& c : cases) EXPECT_EQ(tidyHelp(c.in), c.help);
}

TEST_F(TidyRulesTest, NotesComeInTheirOrderWithTheirWords) {
    ScanViewModel::State s;
    SessionScan scan({}, 42, "Song", std::filesystem::path("/m/Song.logicx"), {}, std::nullopt, true, 0,
                     {"Track 7 could not be read."}, std::nullopt);
    for (int n = 1; n <= 40; ++n) scan.tracks.push_back(LiveTrack(n, "T", false, false, {}, {}, {}, {}));
    s.scan = scan;
    s.tidyNeedsSave = "This project";
    s.lastRun = RenameRun({}, 1, false, std::nullopt, {}, 1);
    s.returnMessage = "Back to how it was.";
    s.isBouncing = true;
    s.orderOutcome = ScanViewModel::State::Outcome{"Ordered.", true};
    NoteFacts facts{{"Kick", "Bass"}, true, "Tavrel", ""};
    const auto list = notes(s, facts);
    std::vector<NoteId> ids;
    std::vector<std::string> texts;
    for (const auto& note : list) {
        ids.push_back(note.id);
        texts.push_back(note.text);
    }
    EXPECT_EQ(ids, (std::vector{NoteId::openedHere, NoteId::unsaved, NoteId::clash, NoteId::orderResult,
                                NoteId::shortRead, NoteId::renameResult, NoteId::bounceWorking, NoteId::wayBack,
                                NoteId::partialRead}));
    EXPECT_EQ(texts[0], "Opened by Tavrel.");
    EXPECT_EQ(texts[1], "This project has unsaved changes. Tidy saves the project first.");
    EXPECT_EQ(texts[2], "Kick, Bass would name more than one track: same-named stems overwrite each other.");
    EXPECT_EQ(texts[4], "Read 40 of the 42 tracks the saved project has.");
    EXPECT_EQ(texts[5], "Tidied 1 track.");
    EXPECT_EQ(list.back().details, std::vector<std::string>{"Track 7 could not be read."});

    // The short read is Logic's alone; the clash hides while a tidy runs.
    s.sessionDAW = DAWKind::ableton;
    s.isPreparing = true;
    s.lastRun = RenameRun({}, 3, false, std::nullopt, {}, 1);
    ids.clear();
    std::string tidied;
    for (const auto& note : notes(s, facts)) {
        ids.push_back(note.id);
        if (note.id == NoteId::renameResult) tidied = note.text;
    }
    EXPECT_EQ(std::ranges::count(ids, NoteId::shortRead), 0);
    EXPECT_EQ(std::ranges::count(ids, NoteId::clash), 0);
    EXPECT_EQ(std::ranges::count(ids, NoteId::openedHere), 0) << "Logic only";
    EXPECT_EQ(tidied, "Tidied 3 tracks.");
    EXPECT_EQ(std::ranges::count(ids, NoteId::tidyWorking), 1);

    // A halted run: its summary and the DAW's Undo.
    s.sessionDAW = DAWKind::proTools;
    s.lastRun = RenameRun({}, 1, true, "Stopped: you pressed Esc.", {}, 1);
    for (const auto& note : notes(s, facts))
        if (note.id == NoteId::renameResult) {
            EXPECT_EQ(note.mark, Mark::stopped);
            EXPECT_EQ(note.text, s.lastRun->summary());
            EXPECT_EQ(note.details,
                      std::vector<std::string>{"Pro Tools's Undo steps back through the renames that did happen."});
        }
}

TEST_F(TidyRulesTest, ARunningTidyListsEveryStepAndTheWayBackWorks) {
    using SessionPrep::Status;
    using SessionPrep::Step;
    ScanViewModel::State s;
    s.isPreparing = true;
    s.prepStatuses = {{Step::save, Status::done("Saved.")},          {Step::rename, Status::running()},
                      {Step::bounce, Status::skipped("No MIDI tracks chosen.")}, {Step::organize, Status::waiting()},
                      {Step::exportStems, Status::stopped("Stopped.")}};
    s.returnMessage = "Taking tidy back\u2026";
    const auto list = notes(s, {});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].details,
              (std::vector<std::string>{"save \u2014 Saved.", "rename \u2014 running\u2026",
                                        "bounce \u2014 No MIDI tracks chosen.", "organise \u2014 waiting",
                                        "export \u2014 Stopped."}));
    EXPECT_EQ(list[1].mark, Mark::working);
    s.returnMessage = "Undid 3 step(s).";
    EXPECT_EQ(notes(s, {})[1].mark, Mark::done);
    EXPECT_EQ(returnTitle(ProjectSafety::ReturnOption::revertToSaved), "back to saved");
}

TEST_F(TidyRulesTest, EmptyTrackNotesPreferFinding) {
    ScanViewModel::State s;
    s.isFindingEmpty = true;
    s.isDeletingEmpty = true;
    const auto list = notes(s, {});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().text, "Asking Live which tracks have no clips.");
}

TEST_F(TidyRulesTest, MenuAndButtonWords) {
    EXPECT_EQ(renameOnlyTitle(3, false), "Rename Only (3)…");
    EXPECT_EQ(renameOnlyTitle(3, true), "Rename Only…");
    EXPECT_EQ(renameOnlyTitle(0, false), "Rename Only…");
    EXPECT_EQ(moreHelp(true), "Rename, colour, group or order alone.");
    EXPECT_EQ(moreHelp(false), "ORVI, bounce in place, empty tracks, export, colours back.");
    EXPECT_EQ(orviEntry(false, 1), "Name 1 Unsure Track with ORVI  ⌥⌘L");
    EXPECT_EQ(orviEntry(false, 0), "Name 0 Unsure Tracks with ORVI  ⌥⌘L");
    EXPECT_EQ(closeHelp(DAWKind::ableton), "Close this session here. The project stays open in Ableton Live.");
    EXPECT_EQ(closeEntry("/m/Beat 4.logicx"), "Close Beat 4 in Logic");
    EXPECT_EQ(missingTitle(2), "2 missing");
}

TEST_F(TidyRulesTest, TheTickAllBox) {
    using I = ScanViewModel::Inclusion;
    EXPECT_EQ(tickAll(0, I::all), (TickAll{false, false, false, "Leave every track alone."}));
    EXPECT_EQ(tickAll(3, I::some), (TickAll{false, true, true, "Tidy every track it would change."}));
    EXPECT_EQ(tickAll(3, I::all), (TickAll{true, true, false, "Leave every track alone."}));
    // Some ticked: all tickable rows join; all ticked: everything goes, untickable ticks too.
    EXPECT_EQ(afterTickAll({9}, {1, 2}, I::some), (std::set{1, 2, 9}));
    EXPECT_EQ(afterTickAll({1, 2, 9}, {1, 2}, I::all), std::set<int>{});
}

TEST_F(TidyRulesTest, ChipsPerDAW) {
    ScanViewModel::State s;
    SessionBoard plan;
    auto titles = [&] {
        std::vector<std::string> list;
        for (const auto& chip : chips(s, plan)) list.push_back(chip.title);
        return list;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"names", "colours", "folders", "print"}));
    s.sessionDAW = DAWKind::proTools;
    EXPECT_EQ(titles(), (std::vector<std::string>{"names", "colours"}));

    s.sessionDAW = DAWKind::logic;
    s.groupKind = StackKind::bus;
    auto groups = chips(s, plan)[2];
    EXPECT_EQ(groups.title, "buses");
    EXPECT_EQ(groups.help, "Put the loose tracks of each kind together, two or more, in a new bus.");
    EXPECT_TRUE(groups.available);
    s.stackProblem = "Which tracks are in each folder could not be read (stack 3 not read), so nothing is grouped.";
    groups = chips(s, plan)[2];
    EXPECT_FALSE(groups.available);
    EXPECT_EQ(groups.help, *s.stackProblem);

    EXPECT_EQ(chips(s, plan)[3].count, std::nullopt) << "no print count until bounceable is known";
    s.bounceable = std::set<int>{};
    EXPECT_EQ(chips(s, plan)[3].count, 0);
}

TEST_F(TidyRulesTest, TheGroupPanelsLines) {
    using F = TrackRole::Family;
    std::vector<std::string> words;
    for (auto family : leftOutInOrder({F::vocals, F::unknown, F::routing, F::instrument, F::fx, F::drums, F::bass}))
        words.push_back(familyWord(family));
    EXPECT_EQ(words, (std::vector<std::string>{"bass", "drums", "fx", "instruments", "buses", "unknown", "vocals"}));
    EXPECT_EQ(keptApartLine({F::drums, "Drums", {4, 5, 6}}), "3 loose drums stay put — \"Drums\" exists.");

    SessionBoard plan;
    EXPECT_TRUE(showsNothingToGroup(plan, {}));
    EXPECT_FALSE(showsNothingToGroup(plan, {F::fx}));
    const SessionPrep::PlannedFolder group{"Drums", F::drums, {1, 2}};
    EXPECT_EQ(groupFieldText({}, group), "Drums");
    EXPECT_EQ(groupFieldText({{F::drums, ""}}, group), "") << "a cleared name stays empty";

    Suggestion suggestion;
    suggestion.suggestedName = "Kick";
    const std::vector<ReviewRow> rows{{LiveTrack(1, "Audio 1", false, false, {}, {}, {}, {}), suggestion}};
    EXPECT_EQ(memberNames(group, rows, {{1, "  Big Kick "}}), "Big Kick · 2");
    EXPECT_EQ(namesOptionLabel(DAWKind::ableton), "also name each track's clips after it");
    EXPECT_EQ(namesOptionLabel(DAWKind::proTools), "also name each track's regions after it");
}

TEST_F(TidyRulesTest, RegionBounceStepLines) {
    EXPECT_EQ(regionStepLine({"Pad", std::nullopt, {}, std::nullopt}), std::nullopt);
    EXPECT_EQ(regionStepLine({"Keys", std::nullopt, {"Region 1", "Region 2"}, std::nullopt}),
              "Keys: greyed out in Logic, left as it was: region 1, region 2");
    EXPECT_EQ(regionStepLine({"Keys", "Keys Bounce", {}, "took two tries"}),
              "Keys: new track \"Keys Bounce\"; took two tries");
    EXPECT_EQ(filesWrittenLine(2),
              "Logic wrote 2 audio file(s) into the project; they stay there even if you go back.");
}

}  // namespace
}  // namespace tavrel::app
