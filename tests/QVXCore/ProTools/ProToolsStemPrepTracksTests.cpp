#include <gtest/gtest.h>

#include "ProToolsSimFixture.h"
#include "QVXCore/ProTools/ProToolsStemPrep.h"

namespace tavrel {
namespace ProToolsStemPrep {
void PrintTo(const RenameOutcome& outcome, std::ostream* out) {
    *out << outcome.done << " done, " << outcome.problem.value_or("no problem");
}
}  // namespace ProToolsStemPrep

namespace test {
namespace {

namespace Prep = ProToolsStemPrep;

class ProToolsStemPrepTracksTest : public ProToolsSimTest {
protected:
    std::vector<std::string> names(const std::vector<PTTrack>& tracks) const {
        std::vector<std::string> out;
        for (const auto& t : tracks) out.push_back(t.name);
        return out;
    }
    std::vector<std::string> sessionNames() const {
        std::vector<std::string> out;
        for (const auto& t : pt_.state().tracks) out.push_back(t.name);
        return out;
    }
    std::size_t reads() const { return bodies(Sim::getTrackList).size(); }
    // Renames done by hand, so that chosen requests fail; a taken name is
    // refused.
    void renameFailingAt(std::set<int> failing) {
        // The simulator copies its handler for each request: the count lives apart.
        auto calls = std::make_shared<int>(0);
        pt_.setHandler(Sim::renameTargetTrack, [this, failing, calls](const Sim::Request& request) {
            if (failing.contains(++*calls)) return Sim::Answer::failure("PT_UnknownError", "Not now.");
            const auto body = Json::parse(request.body).value_or(nullptr);
            bool found = false;
            pt_.edit([&](Sim::State& s) {
                auto* track = s.track(body["current_name"].get<std::string>());
                if (track && !s.track(body["new_name"].get<std::string>())) {
                    track->name = body["new_name"].get<std::string>();
                    found = true;
                }
            });
            return found ? Sim::Answer::done() : Sim::Answer::failure("PT_InvalidParameter", "No such track.");
        });
    }
};

TEST_F(ProToolsStemPrepTracksTest, TheTrackListSettlesOnTwoAgreeingReads) {
    auto pro = connect();
    addTrack("Kick");
    addTrack("Bass");
    EXPECT_EQ(names(Prep::sessionTracks(*pro, 40)), (std::vector<std::string>{"Kick", "Bass"}));
    EXPECT_EQ(reads(), 2u);
    EXPECT_EQ(clock_->slept(), platform::Seconds(1));

    // A read that fails counts as no names.
    pt_.clearRequests();
    pt_.failNext(Sim::getTrackList, "PT_UnknownError", "Not now.");
    EXPECT_EQ(Prep::sessionTracks(*pro, 40).size(), 2u);
    EXPECT_EQ(reads(), 3u);

    pt_.clearRequests();
    EXPECT_TRUE(Prep::sessionTracks(*pro, 0).empty());
    EXPECT_EQ(reads(), 0u);
}

TEST_F(ProToolsStemPrepTracksTest, AListThatKeepsChangingGivesTheLastReadAtTheLimit) {
    auto pro = connect();
    int added = 0;
    clock_->onEverySleep([&] { addTrack("Audio " + std::to_string(++added)); });
    const auto start = clock_->slept();
    const auto tracks = Prep::sessionTracks(*pro, 5);
    EXPECT_EQ(clock_->slept() - start, platform::Seconds(5));
    EXPECT_EQ(reads(), 5u);
    // The last sleep added one after the last read.
    EXPECT_EQ(tracks.size(), pt_.state().tracks.size() - 1);
}

TEST_F(ProToolsStemPrepTracksTest, APro_ToolsThatNeverAnswersGivesNothingAfterTheLimit) {
    auto pro = connect();
    addTrack("Kick");
    server_.stop();
    EXPECT_TRUE(Prep::sessionTracks(*pro, 3).empty());
    EXPECT_EQ(clock_->slept(), platform::Seconds(3));
    EXPECT_EQ(Prep::renameTracks({{"Kick", "Bd"}}, *pro),
              (Prep::RenameOutcome{0,
                                   "Pro Tools could not be reached: Pro Tools is not running, or its scripting "
                                   "server is not answering."}));
}

TEST_F(ProToolsStemPrepTracksTest, ASwapGoesThroughATemporaryName) {
    auto pro = connect();
    addTrack("A");
    addTrack("B");
    const auto outcome = Prep::renameTracks({{"A", "B"}, {"B", "A"}}, *pro);
    EXPECT_EQ(outcome, (Prep::RenameOutcome{2, std::nullopt}));
    const auto sent = bodies(Sim::renameTargetTrack);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Json::Value{{"current_name", "A"}, {"new_name", "A (moving)"}}));
    EXPECT_EQ(sent[1], (Json::Value{{"current_name", "B"}, {"new_name", "A"}}));
    EXPECT_EQ(sent[2], (Json::Value{{"current_name", "A (moving)"}, {"new_name", "B"}}));
    EXPECT_EQ(sessionNames(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(ProToolsStemPrepTracksTest, EveryRefusalIsTold) {
    auto pro = connect();
    addTrack("A");
    addTrack("B");
    addTrack("Taken");
    const auto outcome = Prep::renameTracks({{"Gone", "X"}, {"A", "Taken"}, {"B", "Bass"}}, *pro);
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(outcome.problem,
              "2 couldn't go back. No track is called \"Gone\" in Pro Tools any more. Another track in Pro Tools is "
              "already called \"Taken\", and Pro Tools keeps each name once.");
    EXPECT_EQ(sessionNames(), (std::vector<std::string>{"A", "Bass", "Taken"}));
}

TEST_F(ProToolsStemPrepTracksTest, NoTrackIsLeftOnItsTemporaryNameUntold) {
    struct Case {
        const char* what;
        std::set<int> failing;  // which rename requests fail, from 1
        int done;
        std::string problem;
        std::vector<std::string> ends;
    };
    const std::vector<Case> cases{
        {"the last step fails: A's name is B's now",
         {3},
         1,
         "A is called \"A (moving)\" in Pro Tools now.",
         {"A (moving)", "A"}},
        {"both real steps fail: A goes back", {2, 3}, 0, "B kept its name. A kept its name.", {"A", "B"}},
        {"the move out of the way fails", {1}, 0, "A kept its name. B kept its name.", {"A", "B"}},
    };
    auto pro = connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pt_.edit([](Sim::State& s) { s.tracks.clear(); });
        addTrack("A");
        addTrack("B");
        renameFailingAt(c.failing);
        const auto outcome = Prep::renameTracks({{"A", "B"}, {"B", "A"}}, *pro);
        EXPECT_EQ(outcome, (Prep::RenameOutcome{c.done, c.problem}));
        EXPECT_EQ(sessionNames(), c.ends);
    }
}

}  // namespace
}  // namespace test
}  // namespace tavrel
