// The rename session's decisions, over a track list held in memory and a
// scripted rename of one track: retries, halts, read-back modes, the audit
// lines and putting the list back.

#include "QVXCore/Logic/RenameSession.h"

#include "QVXCore/Logic/FolderKeeper.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using Result = RenameOutcome::Result;

const std::string changedReason(int n) {
    return "Track " + std::to_string(n) +
           " is not named what you were shown, so the session changed since the scan. Rescan before renaming.";
}

// Logic as far as one rename sees it: renames the track in the memory list
// when it is named as expected, and refuses as the executor does otherwise.
// A track's script overrides that, one call at a time.
struct ScriptedLogic {
    struct Call {
        RenameRequest request;
        bool readBackEach = false;
        bool onScreen = false;
    };
    using Step = std::function<RenameOutcome(const RenameRequest&, ScriptedLogic&)>;

    std::shared_ptr<MemoryTrackListSurface> surface;
    std::vector<Call> calls;
    std::map<int, std::deque<Step>> script;
    bool readBackEach = false;

    RenameOutcome rename(const RenameExecutor& executor, const RenameRequest& request) {
        readBackEach = executor.options.readBackEach;
        const auto screen = surface->screenNumbers();
        calls.push_back({request, readBackEach, std::ranges::find(screen, request.trackNumber) != screen.end()});
        auto& steps = script[request.trackNumber];
        if (!steps.empty()) {
            auto step = std::move(steps.front());
            steps.pop_front();
            auto outcome = step(request, *this);
            outcome.request = request;
            return outcome;
        }
        return plain(request);
    }

    RenameOutcome plain(const RenameRequest& request) {
        RenameOutcome o;
        o.request = request;
        const auto* track = surface->track(request.trackNumber);
        if (!track) {
            o.result = Result::refused("Track " + std::to_string(request.trackNumber) +
                                       " could not be brought on screen in the track list.");
            o.skippable = true;
            return o;
        }
        o.nameBefore = track->name;
        if (track->name != request.expectedCurrentName) {
            o.result = Result::refused(changedReason(request.trackNumber));
            o.skippable = true;
            return o;
        }
        surface->rename(request.trackNumber, request.newName);
        o.result = Result::renamed();
        o.nameAfter = request.newName;
        o.readBack = readBackEach;
        return o;
    }
};

RenameOutcome outcomeOf(Result result, bool skippable = false) {
    RenameOutcome o;
    o.result = std::move(result);
    o.skippable = skippable;
    return o;
}

MemoryTrack track(int n) {
    MemoryTrack t;
    t.number = n;
    t.name = "Audio " + std::to_string(n);
    return t;
}

std::vector<MemoryTrack> flatTracks(int count) {
    std::vector<MemoryTrack> tracks;
    for (int n = 1; n <= count; ++n) tracks.push_back(track(n));
    return tracks;
}

RenameRequest req(int n, std::string now) { return {n, "Audio " + std::to_string(n), std::move(now)}; }

class RenameSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriveStop::resetForTests();
        Verify::resetForTests();
        Stopwatch::reset();
        FolderMemory::forgetAll();
        use(flatTracks(8));
    }
    void TearDown() override {
        DriveStop::resetForTests();
        Verify::resetForTests();
        Stopwatch::reset();
    }

    void use(std::vector<MemoryTrack> tracks, MemoryTrackListSurface::Options options = {}) {
        logic.surface = std::make_shared<MemoryTrackListSurface>(std::move(tracks), options);
    }

    RenameSession session() {
        RenameSession s;
        s.trackList.surface = [this](int32_t) { return logic.surface; };
        s.renamer = [this](const RenameExecutor& e, const RenameRequest& r, int32_t) { return logic.rename(e, r); };
        return s;
    }

    RenameRun run(const std::vector<RenameRequest>& requests, const RenameSession::Progress& progress = {}) {
        return session().run(requests, 4242, "Song", &log, progress);
    }

    std::vector<AuditEntry> lines() const { return log.recent(100); }

    platform::ScopedManualClock clock;
    test::TempDir dir;
    AuditLog log{dir / "renames.jsonl"};
    ScriptedLogic logic;
};

// --- Going on and stopping ---------------------------------------------------

TEST_F(RenameSessionTest, EmptyListReturnsAtOnce) {
    auto empty = run({});
    EXPECT_FALSE(empty.halted);
    EXPECT_EQ(empty.applied, 0);
    EXPECT_TRUE(empty.outcomes.empty());

    // Inside a session tidy the tidy's Esc stops even an empty run...
    DriveStop::Drive tidy;
    DriveStop::press();
    auto stopped = run({});
    EXPECT_TRUE(stopped.halted);
    EXPECT_EQ(stopped.haltReason, "Stopped: you pressed Esc.");
    EXPECT_TRUE(stopped.notAttempted.empty());

    // ...except in verification mode, which goes straight to the end.
    Verify::setOn(true);
    EXPECT_FALSE(run({}).halted);
    EXPECT_TRUE(logic.calls.empty());
    EXPECT_EQ(logic.surface->reads, 0) << "nothing to check at the end";
}

TEST_F(RenameSessionTest, AnEscLeftFromAnEarlierDriveDoesNotStopANewRun) {
    DriveStop::press();
    const auto result = run({req(1, "Kick")});
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(result.applied, 1);
}

TEST_F(RenameSessionTest, EscBeforeTheThirdOfFive) {
    logic.script[2].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        DriveStop::press();  // the user presses Esc while track 2 is renamed
        return l.plain(r);
    });
    std::vector<std::size_t> progress;
    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Bass")},
                            [&](std::size_t i, std::size_t count) {
                                EXPECT_EQ(count, 5u);
                                progress.push_back(i);
                            });
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, "Stopped: you pressed Esc.");
    EXPECT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.applied, 2);
    EXPECT_EQ(result.notAttempted, (std::vector<RenameRequest>{req(3, "Hat"), req(4, "Tom"), req(5, "Bass")}));
    EXPECT_THAT(progress, ElementsAre(0u, 1u));
    EXPECT_EQ(result.summary(),
              "Stopped after 2 rename(s), written (not read back). Stopped: you pressed Esc. 3 change(s) were not "
              "applied.");
}

TEST_F(RenameSessionTest, EscInVerificationModeSaysTheWrittenWereNotReadBack) {
    Verify::setOn(true);
    logic.script[2].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        DriveStop::press();
        return l.plain(r);
    });
    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Bass")});
    EXPECT_EQ(result.haltReason,
              "Stopped: you pressed Esc. The 2 written were not read back: you stopped before the check.");
    EXPECT_EQ(result.summary(),
              "Stopped after 2 rename(s). Stopped: you pressed Esc. The 2 written were not read back: you stopped "
              "before the check. 3 change(s) were not applied.");

    // Esc during the last rename stops before the check, with nothing left.
    logic.script[5].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        DriveStop::press();
        return l.plain(r);
    });
    use(flatTracks(8));
    const auto last = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Bass")});
    EXPECT_TRUE(last.halted);
    EXPECT_EQ(last.applied, 5);
    EXPECT_TRUE(last.notAttempted.empty());
    EXPECT_EQ(last.haltReason,
              "Stopped: you pressed Esc. The 5 written were not read back: you stopped before the check.");
    EXPECT_FALSE(Stopwatch::entries().contains("rename: the list read once at the end"));
}

TEST_F(RenameSessionTest, RetriesAndWhatTheyExpect) {
    // Track 1 reads back as "Kik": tried again expecting "Kik". Track 2's row
    // vanished: tried again expecting the scanned name. Track 3's name cannot
    // be typed: not tried again. Track 4 refuses twice: the second stands.
    logic.script[1].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        l.surface->rename(1, "Kik");
        auto o = outcomeOf(Result::failedVerification(r.newName, "Kik"));
        o.nameBefore = "Audio 1";
        o.nameAfter = "Kik";
        return o;
    });
    logic.script[2].push_back([](const RenameRequest& r, ScriptedLogic&) {
        auto o = outcomeOf(Result::failedVerification(r.newName, std::string(RenameOutcome::rowDisappeared)));
        o.nameBefore = "Audio 2";
        return o;
    });
    logic.script[3].push_back([](const RenameRequest&, ScriptedLogic&) {
        return outcomeOf(Result::refused("\"Hat\tOpen\" is not a name this will type."), true);
    });
    logic.script[4].push_back([](const RenameRequest&, ScriptedLogic&) {
        return outcomeOf(Result::refused("The name editor will not accept a value."), true);
    });
    logic.script[4].push_back([](const RenameRequest&, ScriptedLogic&) {
        return outcomeOf(Result::refused("Logic refused the new name (cannotComplete)."), true);
    });

    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat\tOpen"), req(4, "Tom"), req(5, "Bass")});
    std::vector<std::pair<int, std::string>> asked;
    for (const auto& call : logic.calls) asked.emplace_back(call.request.trackNumber, call.request.expectedCurrentName);
    EXPECT_THAT(asked, ElementsAre(Pair(1, "Audio 1"), Pair(1, "Kik"), Pair(2, "Audio 2"), Pair(2, "Audio 2"),
                                   Pair(3, "Audio 3"), Pair(4, "Audio 4"), Pair(4, "Audio 4"), Pair(5, "Audio 5")));
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(result.applied, 3);
    ASSERT_EQ(result.outcomes.size(), 5u);
    EXPECT_EQ(result.outcomes[0].request, req(1, "Kick")) << "outcomes keep the request as planned";
    EXPECT_EQ(result.outcomes[3].result, Result::refused("Logic refused the new name (cannotComplete)."));
    EXPECT_EQ(logic.surface->track(1)->name, "Kick");
    EXPECT_GE(clock->slept(), platform::Seconds(3 * RenameSession::retryPauseSeconds));
}

TEST_F(RenameSessionTest, ASecondAttemptThatFindsTheTrackChangedKeepsTheFirst) {
    logic.script[1].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        l.surface->rename(1, r.newName);  // written, but the read-back timed out on another name
        auto o = outcomeOf(Result::failedVerification(r.newName, "Audio 1 copy"));
        o.nameBefore = "Audio 1";
        o.nameAfter = "Audio 1 copy";
        return o;
    });
    const auto result = run({req(1, "Kick")});
    ASSERT_EQ(logic.calls.size(), 2u);
    EXPECT_EQ(result.outcomes.at(0).result, Result::failedVerification("Kick", "Audio 1 copy"));
    EXPECT_EQ(result.applied, 0);
    EXPECT_FALSE(result.halted);
}

TEST_F(RenameSessionTest, ThreeChangedSinceTheScanInARowStopTheRun) {
    for (int n : {2, 3, 5, 6, 7}) logic.surface->rename(n, "Renamed by hand " + std::to_string(n));
    const auto result = run({req(1, "A"), req(2, "B"), req(3, "C"), req(4, "D"), req(5, "E"), req(6, "F"),
                             req(7, "G"), req(8, "H")});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.haltReason, "Track 7 was not renamed: " + changedReason(7));
    EXPECT_EQ(result.outcomes.size(), 7u) << "the rename of track 4 reset the count";
    EXPECT_EQ(result.applied, 2);
    EXPECT_EQ(result.notAttempted, (std::vector<RenameRequest>{req(8, "H")}));
    ASSERT_EQ(lines().size(), 7u) << "the stopping refusal is logged too";
    EXPECT_EQ(lines().back().note, "skipped: " + changedReason(7));
    EXPECT_FALSE(lines().back().verified);
    EXPECT_EQ(lines().back().after, "(unchanged)");
    EXPECT_EQ(lines().back().before, "Renamed by hand 7");
}

TEST_F(RenameSessionTest, HaltingRefusalsAndCollateralChangesStopTheRest) {
    const struct {
        RenameOutcome outcome;
        std::string reason;
        std::size_t calls;
    } cases[] = {
        {outcomeOf(Result::refused("Logic is not running.")), "Track 2 was not renamed: Logic is not running.", 2},
        {outcomeOf(Result::refused("Track list not found.")), "Track 2 was not renamed: Track list not found.", 2},
        {outcomeOf(Result::collateralChange("Track 3 changed too, and nothing asked it to.")),
         "Renaming track 2 changed something else as well \u2014 Track 3 changed too, and nothing asked it to. "
         "Everything after this was left alone.",
         1},
    };
    for (const auto& c : cases) {
        use(flatTracks(8));
        logic.calls.clear();
        logic.script[2] = {[&](const RenameRequest&, ScriptedLogic&) { return c.outcome; },
                           [&](const RenameRequest&, ScriptedLogic&) { return c.outcome; }};
        const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom")});
        EXPECT_TRUE(result.halted);
        EXPECT_EQ(result.haltReason, c.reason);
        EXPECT_EQ(logic.calls.size(), c.calls + 1) << "track 1, then track 2 " << c.calls << " time(s)";
        EXPECT_EQ(result.notAttempted, (std::vector<RenameRequest>{req(3, "Hat"), req(4, "Tom")}));
        EXPECT_EQ(result.outcomes.size(), 2u);
    }

    // The same refusal marked skippable concerns that track only.
    use(flatTracks(8));
    logic.script[2] = {[](const RenameRequest&, ScriptedLogic&) {
                           return outcomeOf(Result::refused("Logic is not running."), true);
                       },
                       [](const RenameRequest&, ScriptedLogic&) {
                           return outcomeOf(Result::refused("Logic is not running."), true);
                       }};
    EXPECT_FALSE(run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat")}).halted);
}

TEST(RenameSessionRules, HaltAuditNoteAndMessage) {
    auto refusal = [](std::string reason, bool skippable) { return outcomeOf(Result::refused(reason), skippable); };
    for (auto reason : RenameSession::haltingRefusals)
        EXPECT_TRUE(RenameSession::shouldHalt(refusal(std::string(reason), false))) << reason;
    EXPECT_FALSE(RenameSession::shouldHalt(refusal("Logic is not running", false))) << "word for word only";
    EXPECT_FALSE(RenameSession::shouldHalt(refusal(changedReason(3), true)));
    EXPECT_FALSE(RenameSession::shouldHalt(outcomeOf(Result::failedVerification("A", "B"))));
    EXPECT_FALSE(RenameSession::shouldHalt(outcomeOf(Result::renamed())));

    EXPECT_EQ(RenameSession::auditNote(outcomeOf(Result::failedVerification("Kick", "Kik")), true),
              "wrote \"Kick\" but it reads \"Kik\"");
    EXPECT_EQ(RenameSession::auditNote(outcomeOf(Result::collateralChange("Track 3 changed too.")), false),
              "collateral: Track 3 changed too.");
    EXPECT_EQ(RenameSession::auditNote(refusal("No.", true), false), "skipped: No.");
    EXPECT_EQ(RenameSession::auditNote(refusal("No.", false), true), "refused: No.");

    Verify::resetForTests();
    auto written = outcomeOf(Result::renamed());
    EXPECT_EQ(RenameSession::auditNote(written, true), "written (not read back)");
    EXPECT_EQ(RenameSession::auditNote(written, false), "written (not read back)") << "never passed off as checked";
    auto seen = written;
    seen.readBack = true;
    EXPECT_EQ(RenameSession::auditNote(seen, false), std::nullopt);
    Verify::setOn(true);
    EXPECT_EQ(RenameSession::auditNote(written, true), "written; read back with the whole list at the end");
    Verify::resetForTests();
}

// --- Read-back modes and the audit lines ---------------------------------------

TEST_F(RenameSessionTest, OutsideVerificationModeRenamesAreWrittenNotReadBack) {
    const auto result = run({req(1, "Kick"), req(2, "Snare")});
    EXPECT_FALSE(logic.readBackEach);
    EXPECT_FALSE(Stopwatch::entries().contains("rename: the list read once at the end"));
    EXPECT_EQ(result.summary(), "Renamed 2 track(s), written (not read back).");
    const auto entries = lines();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries) {
        EXPECT_TRUE(e.verified);
        EXPECT_EQ(e.note, "written (not read back)");
        EXPECT_EQ(e.projectName, "Song");
    }
    EXPECT_EQ(entries[1].trackNumber, 2);
    EXPECT_EQ(entries[1].before, "Audio 2");
    EXPECT_EQ(entries[1].after, "Snare");
}

TEST_F(RenameSessionTest, ALostAuditLineIsToldWithTheResult) {
    // A folder where the log file should be: every line is lost.
    std::filesystem::create_directories(dir / "blocked" / "renames.jsonl");
    AuditLog blocked{dir / "blocked" / "renames.jsonl"};
    const auto result = session().run({req(1, "Kick"), req(2, "Snare")}, 4242, "Song", &blocked, {});
    EXPECT_EQ(result.applied, 2);
    ASSERT_EQ(result.notes.size(), 1u) << "told once, not once per line";
    EXPECT_NE(result.summary().find("renames.jsonl"), std::string::npos) << result.summary();
}

TEST_F(RenameSessionTest, NothingRenamedClaimsNoReadBack) {
    Verify::setOn(true);
    EXPECT_EQ(run({}).summary(), "Renamed 0 track(s).");
}

TEST_F(RenameSessionTest, ShortRunsInVerificationModeReadBackEachRename) {
    Verify::setOn(true);
    const auto result = run({req(1, "Kick"), req(2, "Snare")});
    EXPECT_TRUE(logic.readBackEach);
    EXPECT_FALSE(Stopwatch::entries().contains("rename: the list read once at the end"));
    for (const auto& e : lines()) EXPECT_EQ(e.note, std::nullopt);
    EXPECT_EQ(result.summary(), "Renamed 2 track(s). Every one was read back and matched.");
}

TEST_F(RenameSessionTest, AShortRunWhoseExecutorDoesNotReadBackIsCheckedAtTheEnd) {
    Verify::setOn(true);
    auto s = session();
    s.executor.options.readBackEach = false;
    const auto result = s.run({req(1, "Kick")}, 4242, "Song", &log, {});
    EXPECT_FALSE(logic.readBackEach);
    EXPECT_TRUE(Stopwatch::entries().contains("rename: the list read once at the end"));
    EXPECT_TRUE(result.outcomes.at(0).readBack);
    EXPECT_EQ(result.summary(), "Renamed 1 track(s). Every one was read back and matched.");
}

TEST_F(RenameSessionTest, LongRunsInVerificationModeAreCheckedWithOneReadAtTheEnd) {
    Verify::setOn(true);
    // Track 2 reads "Snare" back at first, then Logic shows "Snar" in the
    // list: renamed again, and it holds. Track 4 shows "To" and will not
    // take the name: it does not count.
    logic.script[2].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        auto o = l.plain(r);
        l.surface->rename(2, "Snar");
        return o;
    });
    logic.script[4].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        auto o = l.plain(r);
        l.surface->rename(4, "To");
        return o;
    });
    logic.script[4].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        EXPECT_EQ(r.expectedCurrentName, "To") << "expects what the list showed";
        (void)l;
        return outcomeOf(Result::refused("The name editor will not accept a value."), true);
    });

    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Bass")});
    EXPECT_TRUE(Stopwatch::entries().contains("rename: the list read once at the end"));
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(result.applied, 4);
    ASSERT_EQ(result.outcomes.size(), 5u);
    EXPECT_TRUE(result.outcomes[1].succeeded());
    EXPECT_EQ(result.outcomes[3].result, Result::failedVerification("Tom", "To"));
    EXPECT_EQ(result.outcomes[3].nameBefore, "Audio 4");
    EXPECT_EQ(result.outcomes[3].nameAfter, "To");
    EXPECT_FALSE(result.outcomes[3].skippable);
    EXPECT_EQ(logic.surface->track(2)->name, "Snare");
    EXPECT_EQ(result.summary(),
              "Renamed 4 track(s). Every one was read back and matched. Not renamed (tried twice), the rest went on: "
              "track 4 \u2014 asked \"Tom\", it reads \"To\".");

    const auto entries = lines();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].note, "written; read back with the whole list at the end");
    EXPECT_EQ(entries[5].trackNumber, 2);
    EXPECT_EQ(entries[5].note, "written again after the read at the end");
    EXPECT_TRUE(entries[5].verified);
    EXPECT_EQ(entries[5].before, "Audio 2");
    EXPECT_EQ(entries[6].trackNumber, 4);
    EXPECT_EQ(entries[6].note, "did not read back at the end");
    EXPECT_FALSE(entries[6].verified);
    EXPECT_EQ(entries[6].after, "To");
}

TEST_F(RenameSessionTest, EscDuringTheCheckAtTheEndCountsNoRenameTheListShowedOtherwise) {
    Verify::setOn(true);
    use(flatTracks(30));
    for (int n : {2, 4}) {
        logic.script[n].push_back([n](const RenameRequest& r, ScriptedLogic& l) {
            auto o = l.plain(r);
            l.surface->rename(n, "Other " + std::to_string(n));
            return o;
        });
    }
    // The user presses Esc as the read at the end scrolls the list back up.
    logic.script[5].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        l.surface->onPage = [](PageDirection direction) {
            if (direction == PageDirection::up) DriveStop::press();
        };
        return l.plain(r);
    });
    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Bass")});
    EXPECT_FALSE(DriveStop::isPressed()) << "the stop ended with the run";
    EXPECT_FALSE(result.halted) << "the run ends normally";
    EXPECT_EQ(logic.calls.size(), 5u) << "nothing renamed again";
    EXPECT_EQ(result.applied, 3);
    ASSERT_EQ(result.outcomes.size(), 5u);
    EXPECT_EQ(result.outcomes[1].result, Result::failedVerification("Snare", "Other 2"));
    EXPECT_EQ(result.outcomes[3].result, Result::failedVerification("Tom", "Other 4"));
    EXPECT_EQ(result.summary(),
              "Renamed 3 track(s). Every one was read back and matched. Not renamed (tried twice), the rest went on: "
              "track 2 \u2014 asked \"Snare\", it reads \"Other 2\". track 4 \u2014 asked \"Tom\", it reads "
              "\"Other 4\".");
    const auto entries = lines();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[5].trackNumber, 2);
    EXPECT_EQ(entries[5].note, "did not read back at the end");
    EXPECT_EQ(entries[6].trackNumber, 4);
}

TEST_F(RenameSessionTest, ARenameTheReadAtTheEndMissedIsConfirmedOnItsRow) {
    Verify::setOn(true);
    use(flatTracks(30));
    // Someone renames track 20 while the list is read at the end: the read
    // is given up, and every rename is looked at on its own row instead.
    logic.script[5].push_back([](const RenameRequest& r, ScriptedLogic& l) {
        l.surface->onPage = [&l](PageDirection direction) {
            if (direction == PageDirection::down && l.surface->track(20)->name == "Audio 20")
                l.surface->rename(20, "Renamed by hand");
        };
        return l.plain(r);
    });
    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Bass")});
    EXPECT_EQ(logic.calls.size(), 10u);
    EXPECT_EQ(result.applied, 5);
    for (const auto& outcome : result.outcomes) {
        EXPECT_TRUE(outcome.succeeded()) << outcome;
        EXPECT_TRUE(outcome.readBack) << outcome;
    }
    EXPECT_EQ(result.summary(), "Renamed 5 track(s). Every one was read back and matched.");
}

// --- Bringing tracks on screen and putting the list back ------------------------

std::vector<MemoryTrack> stackedSession() {
    std::vector<MemoryTrack> tracks;
    for (int n = 1; n <= 30; ++n) tracks.push_back(track(n));
    tracks[19].isFolder = true;  // 20 holds 21 and 22, shut
    tracks[20].parent = 20;
    tracks[21].parent = 20;
    tracks[27].hidden = true;  // 28
    return tracks;
}

TEST_F(RenameSessionTest, OpensStacksAndShowsHiddenTracksThenPutsThemBack) {
    use(stackedSession());
    const auto result = run({req(21, "Kick"), req(28, "Snare")});
    EXPECT_EQ(result.applied, 2);
    ASSERT_EQ(logic.calls.size(), 2u);
    EXPECT_TRUE(logic.calls[0].onScreen) << "the stack was opened";
    EXPECT_TRUE(logic.calls[1].onScreen) << "hidden tracks were shown";
    EXPECT_EQ(logic.surface->hiddenPresses, 2) << "shown once, hidden again";
    EXPECT_FALSE(logic.surface->hiddenShown());
    EXPECT_FALSE(logic.surface->stackStates().at(20));
    EXPECT_GE(Stopwatch::entries().at("scan: fixed pauses").count, 1);
}

TEST_F(RenameSessionTest, ASessionTidyKeepsTheOpenedStacksAndHiddenTracks) {
    use(stackedSession());
    auto s = session();
    std::vector<int> deferredStacks;
    bool deferredHidden = false;
    s.trackList.deferToCaching = [&](const std::vector<int>& stacks, bool hidden) {
        deferredStacks = stacks;
        deferredHidden = hidden;
        return true;
    };
    const auto result = s.run({req(21, "Kick"), req(28, "Snare")}, 4242, std::nullopt, nullptr, {});
    EXPECT_EQ(result.applied, 2);
    EXPECT_THAT(deferredStacks, ElementsAre(20));
    EXPECT_TRUE(deferredHidden);
    EXPECT_TRUE(logic.surface->hiddenShown());
    EXPECT_TRUE(logic.surface->stackStates().at(20));
    EXPECT_TRUE(lines().empty()) << "no audit log, nothing logged";
}

TEST_F(RenameSessionTest, ByDefaultATidysKeepingPeriodKeepsWhatTheRunOpened) {
    use(stackedSession());
    FolderKeeper::resetForTests();
    FolderKeeper::begin();
    const auto result = run({req(21, "Kick"), req(28, "Snare")});
    EXPECT_EQ(result.applied, 2);
    EXPECT_TRUE(logic.surface->stackStates().at(20)) << "left open for the tidy";
    EXPECT_TRUE(logic.surface->hiddenShown());
    EXPECT_EQ(FolderKeeper::state(), (FolderKeeper::State{1, {20}, true}));

    FolderKeeper::end(*logic.surface);
    EXPECT_FALSE(logic.surface->stackStates().at(20));
    EXPECT_FALSE(logic.surface->hiddenShown());
    FolderKeeper::resetForTests();
}

}  // namespace
}  // namespace tavrel
