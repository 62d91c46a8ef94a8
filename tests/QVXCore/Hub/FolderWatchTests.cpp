#include <gtest/gtest.h>

#include <fstream>

#include "QVXCore/Hub/FolderWatch.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::Seconds;
using Closed = FolderWatch::Closed;

class FolderWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::resetForTests();
        fs::create_directories(root / "Beats");
        fs::create_directories(root / "Beats2");
        fs::create_directories(root / "Beats" / "Old");
    }
    void TearDown() override { MainQueue::resetForTests(); }

    void start(FolderWatch& watch) {
        watch.start([this](Closed closed) { reports.push_back(closed); },
                    [this](std::vector<std::string> paths) { batches.push_back(std::move(paths)); });
    }
    // The kernel has the events once the calls return; read them, let the
    // batch's second pass, and wait for the watch's queue to hand it over.
    void settle(FolderWatch& watch, Seconds wait = FolderWatch::latency) {
        watch.collectPending();
        clock->advance(wait);
        watch.collectPending();
        MainQueue::drain();
    }
    void touch(const fs::path& file) { std::ofstream(file) << "x"; }

    platform::ScopedManualClock clock;
    test::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    std::vector<Closed> reports;
    std::vector<std::vector<std::string>> batches;
};

TEST_F(FolderWatchTest, FirstStartIsUnknownThenLiveChanges) {
    FolderWatch watch("sounds", {root / "Beats"}, temp / "watch");
    start(watch);
    MainQueue::drain();
    EXPECT_EQ(reports, std::vector<Closed>{Closed::unknown()});

    touch(root / "Beats" / "a.wav");
    touch(root / "Beats" / "Old" / "b.wav");
    settle(watch, Seconds(0.9));
    EXPECT_TRUE(batches.empty()) << "a batch waits a second";
    settle(watch, Seconds(0.1));
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_NE(std::find(batches[0].begin(), batches[0].end(), (root / "Beats").string()), batches[0].end());
    EXPECT_NE(std::find(batches[0].begin(), batches[0].end(), (root / "Beats" / "Old").string()), batches[0].end());
    EXPECT_EQ(reports.size(), 1u) << "the closed report comes once a start";
}

TEST_F(FolderWatchTest, ASiblingWithTheSameBeginningIsNotReported) {
    FolderWatch watch("sounds", {root / "Beats"}, temp / "watch");
    start(watch);
    touch(root / "Beats2" / "a.wav");
    settle(watch);
    EXPECT_TRUE(batches.empty());
}

TEST_F(FolderWatchTest, AFolderMadeInsideIsWatched) {
    FolderWatch watch("sounds", {root / "Beats"}, temp / "watch");
    start(watch);
    fs::create_directory(root / "Beats" / "New");
    settle(watch);
    batches.clear();
    touch(root / "Beats" / "New" / "c.wav");
    settle(watch);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], std::vector<std::string>{(root / "Beats" / "New").string()});

    // Stopped: nothing more.
    watch.stop();
    batches.clear();
    touch(root / "Beats" / "d.wav");
    settle(watch);
    EXPECT_TRUE(batches.empty());
}

TEST_F(FolderWatchTest, ALinkIsWatchedAtItsTargetAndTheRecordRoundTrips) {
    fs::create_directory_symlink(root / "Beats", root / "Link");
    FolderWatch watch("sounds", {root / "Link", root / "Missing"}, temp / "watch");
    EXPECT_EQ(watch.paths(), (std::vector<std::string>{(root / "Beats").string(), (root / "Missing").string()}));
    EXPECT_FALSE(FolderWatch::keepsHistory(root));
    watch.store(42);
    const auto stored = FolderWatch::decodeStored(*Files::read(watch.recordFile()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->eventID, 42u);
    EXPECT_EQ(stored->paths, watch.paths());
    watch.forget();
    EXPECT_FALSE(fs::exists(watch.recordFile()));
    EXPECT_FALSE(FolderWatch::decodeStored(R"({"paths":[],"eventID":-1,"disks":{}})"));
}

}  // namespace
}  // namespace tavrel
