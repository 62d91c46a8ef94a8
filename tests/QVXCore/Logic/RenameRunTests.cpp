#include "QVXCore/Logic/RenameRun.h"

#include "QVXCore/Logic/Verify.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using Result = RenameOutcome::Result;

RenameRequest request(int number, std::string was = "Audio 1", std::string now = "Kick") {
    return {number, std::move(was), std::move(now)};
}

// A rename that was seen in Logic afterwards, or (readBack false) only written.
RenameOutcome renamed(int number, bool readBack = true) {
    RenameOutcome o;
    o.request = request(number);
    o.result = Result::renamed();
    o.nameBefore = "Audio 1";
    o.nameAfter = "Kick";
    o.readBack = readBack;
    return o;
}

RenameOutcome refused(int number, std::string reason, bool skippable = true,
                      std::optional<std::string> before = std::nullopt) {
    RenameOutcome o;
    o.request = request(number);
    o.result = Result::refused(std::move(reason));
    o.nameBefore = std::move(before);
    o.skippable = skippable;
    return o;
}

RenameOutcome misread(int number, std::string expected, std::string actual) {
    RenameOutcome o;
    o.request = request(number, "Audio 1", expected);
    o.result = Result::failedVerification(std::move(expected), actual);
    o.nameBefore = "Audio 1";
    if (actual != RenameOutcome::rowDisappeared) o.nameAfter = actual;
    return o;
}

RenameOutcome collateral(int number) {
    RenameOutcome o;
    o.request = request(number);
    o.result = Result::collateralChange("Track 5 changed too, and nothing asked it to.");
    o.nameBefore = "Audio 1";
    o.nameAfter = "Kick";
    return o;
}

std::vector<RenameRequest> left(int count) {
    std::vector<RenameRequest> requests;
    for (int i = 0; i < count; ++i) requests.push_back(request(20 + i));
    return requests;
}

class RenameRunTest : public testing::Test {
protected:
    void TearDown() override { Verify::resetForTests(); }
};

TEST_F(RenameRunTest, MadeWithNoNotesAndTriedTwice) {
    const RenameRun run({renamed(1)}, 1, false, std::nullopt, {}, 2.5);
    EXPECT_TRUE(run.notes.empty());
    EXPECT_TRUE(run.triedTwice);
    EXPECT_EQ(run.applied, 1);
    EXPECT_EQ(run.elapsedSeconds, 2.5);
}

TEST_F(RenameRunTest, HeadSaysReadBackOnlyWhenItHappened) {
    const std::string esc{"Stopped: you pressed Esc."};
    const struct {
        const char* what;
        RenameRun run;
        bool verify;
        std::string summary;
    } cases[] = {
        {"three read back, verification on", RenameRun({renamed(1), renamed(2), renamed(3)}, 3, false, {}, {}, 1), true,
         "Renamed 3 track(s). Every one was read back and matched."},
        {"three read back, verification off", RenameRun({renamed(1), renamed(2), renamed(3)}, 3, false, {}, {}, 1),
         false, "Renamed 3 track(s)."},
        {"three only written, verification off",
         RenameRun({renamed(1, false), renamed(2, false), renamed(3, false)}, 3, false, {}, {}, 1), false,
         "Renamed 3 track(s), written (not read back)."},
        {"only written never claims a match, even in verification mode",
         RenameRun({renamed(1, false), renamed(2, false), renamed(3, false)}, 3, false, {}, {}, 1), true,
         "Renamed 3 track(s), written (not read back)."},
        {"some only written", RenameRun({renamed(1), renamed(2, false), renamed(3)}, 3, false, {}, {}, 1), true,
         "Renamed 3 track(s), 1 of them written (not read back)."},
        {"nothing to rename", RenameRun({}, 0, false, {}, {}, 0), false, "Renamed 0 track(s)."},
        {"Esc after two, four left", RenameRun({renamed(1), renamed(2)}, 2, true, esc, left(4), 1), false,
         "Stopped after 2 rename(s). Stopped: you pressed Esc. 4 change(s) were not applied."},
        {"Esc after two written only", RenameRun({renamed(1, false), renamed(2, false)}, 2, true, esc, left(4), 1),
         false,
         "Stopped after 2 rename(s), written (not read back). Stopped: you pressed Esc. 4 change(s) were not "
         "applied."},
        {"Esc before the check at the end says it once",
         RenameRun({renamed(1, false), renamed(2, false)}, 2, true,
                   esc + " The 2 written were not read back: you stopped before the check.", left(3), 1),
         true,
         "Stopped after 2 rename(s). Stopped: you pressed Esc. The 2 written were not read back: you stopped before "
         "the check. 3 change(s) were not applied."},
        {"halted with no reason and nothing left", RenameRun({renamed(1)}, 1, true, std::nullopt, {}, 1), true,
         "Stopped after 1 rename(s). "},
    };
    for (const auto& c : cases) {
        Verify::setOn(c.verify);
        EXPECT_EQ(c.run.summary(), c.summary) << c.what;
    }
}

TEST_F(RenameRunTest, FailureLinesAfterTheHead) {
    RenameRun run({renamed(1), refused(4, "Track 4 could not be brought on screen in the track list."),
                   misread(7, "Kick", "Kik"), collateral(9)},
                  1, false, std::nullopt, {}, 1);
    EXPECT_EQ(run.summary(),
              "Renamed 1 track(s). Not renamed (tried twice), the rest went on: "
              "track 4 \u2014 Track 4 could not be brought on screen in the track list. "
              "track 7 \u2014 asked \"Kick\", it reads \"Kik\". track 9.");

    run.triedTwice = false;
    run.notes = {"Logic was saved first.", "Undo is in Logic's Edit menu."};
    EXPECT_EQ(run.summary(),
              "Renamed 1 track(s). Not renamed, the rest went on: "
              "track 4 \u2014 Track 4 could not be brought on screen in the track list. "
              "track 7 \u2014 asked \"Kick\", it reads \"Kik\". track 9. "
              "Logic was saved first. Undo is in Logic's Edit menu.");
}

TEST_F(RenameRunTest, FailuresBeyondSixAreCounted) {
    const auto runWith = [](int failures) {
        std::vector<RenameOutcome> outcomes;
        for (int i = 1; i <= failures; ++i) outcomes.push_back(refused(i, "No."));
        return RenameRun(outcomes, 0, false, std::nullopt, {}, 1);
    };
    const std::string six =
        "Renamed 0 track(s). Not renamed (tried twice), the rest went on: track 1 \u2014 No. track 2 \u2014 No. "
        "track 3 \u2014 No. track 4 \u2014 No. track 5 \u2014 No. track 6 \u2014 No.";
    EXPECT_EQ(runWith(6).summary(), six);
    EXPECT_EQ(runWith(7).summary(), six + " \u2026and 1 more.");
    EXPECT_EQ(runWith(8).summary(), six + " \u2026and 2 more.");
}

TEST_F(RenameRunTest, FailedVerificationLineQuotesBothNames) {
    EXPECT_EQ(RenameRun::failureLine(misread(7, "Kick", "Kik")), "track 7 \u2014 asked \"Kick\", it reads \"Kik\".");
    EXPECT_EQ(RenameRun::failureLine(misread(12, "Bass", std::string{RenameOutcome::rowDisappeared})),
              "track 12 \u2014 asked \"Bass\", it reads \"(row disappeared)\".");
    EXPECT_EQ(RenameRun::failureLine(refused(3, "Logic is not running.", false)), "track 3 \u2014 Logic is not running.");
    EXPECT_EQ(RenameRun::failureLine(collateral(9)), "track 9.");
}

TEST_F(RenameRunTest, FailuresAndSkippedKeepTheirOrder) {
    const auto a = refused(2, "Track 2 could not be brought on screen in the track list.", true);
    const auto b = misread(3, "Kick", "Kik");
    const auto c = refused(5, "\"\" is not a name this will type.", true);
    const RenameRun run({renamed(1), a, b, renamed(4), c}, 2, false, std::nullopt, {}, 1);
    EXPECT_EQ(run.failures(), (std::vector<RenameOutcome>{a, b, c}));
    EXPECT_EQ(run.skipped(), (std::vector<RenameOutcome>{a, c}));
}

TEST_F(RenameRunTest, NamesNowTellWhatEachTrackIsCalled) {
    auto noRow = refused(6, "Track 6 could not be brought on screen in the track list.");
    noRow.request = request(6, "Hat", "Hi-Hat");
    auto changedSinceScan = refused(
        8, "Track 8 is not named what you were shown, so the session changed since the scan. Rescan before renaming.",
        true, "Perc");
    changedSinceScan.request = request(8, "Shaker", "Shaker 2");
    auto gone = misread(9, "Bass", std::string{RenameOutcome::rowDisappeared});
    gone.nameBefore = "Audio 9";
    // Track 3 is retried later in the same run and then holds.
    auto retried = renamed(3);
    retried.request = request(3, "Kik", "Snare");

    const RenameRun run({renamed(1), misread(3, "Snare", "Kik"), noRow, changedSinceScan, gone, retried}, 2, false,
                        std::nullopt, {}, 1);
    EXPECT_EQ(run.namesNow(), (std::map<int, std::string>{
                                  {1, "Kick"}, {3, "Snare"}, {6, "Hat"}, {8, "Perc"}, {9, "Audio 9"}}));

    const RenameRun misreadOnly({misread(3, "Snare", "Kik")}, 0, false, std::nullopt, {}, 1);
    EXPECT_EQ(misreadOnly.namesNow(), (std::map<int, std::string>{{3, "Kik"}}));
}

}  // namespace
}  // namespace tavrel
