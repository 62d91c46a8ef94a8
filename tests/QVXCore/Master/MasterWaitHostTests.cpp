// The wait for the bounced master on the simulated Logic and the manual
// clock: when the files, the progress sheet and the Edit menu say it is
// done, and each way it ends early.

#include "QVXCore/Logic/LogicMenuTestTrees.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Master/MasterBouncer.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Format = MasterSpec::Format;

void append(const fs::path& path, std::string_view bytes = "0123456789") {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class MasterWaitTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        logic.attach(*workspace);
        logic.addTrack("Kick");
        master = logic.masterBounce();
        logic.install();
        fs::create_directories(folder);
    }
    void TearDown() override { logic.quit(); }

    double now() const {
        return std::chrono::duration<double>(platform::clock().monotonicNow().time_since_epoch()).count();
    }
    void later(double seconds, std::function<void()> job) {
        clock->schedule(platform::Seconds(seconds), std::move(job));
    }
    bool wait(MasterBouncer& bouncer, const MasterBouncer::FolderStamps& before, bool undoSeen,
              std::string name = "Song") {
        DriveStop::Drive drive;
        return bouncer.waitForMaster(name, folder, logic.pid(), before, undoSeen);
    }

    ScopedWorkspace workspace;
    TempDir dir;
    fs::path folder = dir.path() / "Masters";
    platform::SimulatedMasterBounce master;
};

TEST_F(MasterWaitTest, EachRowOfTheRuleFinishesAfterItsQuietTime) {
    enum class Progress { never, seenThenGone, showing };
    struct Row {
        const char* label;
        bool readable;
        bool undoBefore;
        Progress progress;
        double threshold;  // none finishes when negative
        bool strictlyMore;
        std::optional<std::string> note;
    };
    const std::vector<Row> rows{
        {"readable, progress seen and gone", true, true, Progress::seenThenGone, 1.0, true, std::nullopt},
        {"readable, no progress ever", true, false, Progress::never, 3.5, true, std::nullopt},
        {"readable, progress showing", true, false, Progress::showing, 3.5, true, std::nullopt},
        {"unreadable now, readable before", false, true, Progress::never, 30, false, "30 s"},
        {"never readable", false, false, Progress::never, 10, false, "10 s"},
        {"unreadable, progress showing", false, true, Progress::showing, -1, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto before = MasterBouncer::stampsOf(folder);
        master.setSpec({.editMenuUnreadable = !row.readable});
        append(folder / "Song.wav");
        std::optional<platform::SimulatedDialog> progress;
        if (row.progress != Progress::never) progress = logic.startBounce();
        if (row.progress == Progress::seenThenGone) later(1.0, [&] { progress->close(); });

        MasterBouncer bouncer(MasterSpec::standard(), 60);
        const double start = now();
        const bool done = wait(bouncer, before, row.undoBefore);
        // The first tick, 0.7 s in, saw the file appear.
        const double quiet = now() - start - MasterBouncer::tickSeconds;
        if (row.threshold < 0) {
            EXPECT_FALSE(done);
            EXPECT_EQ(bouncer.stoppedBy, std::nullopt);
        } else {
            EXPECT_TRUE(done);
            if (row.strictlyMore)
                EXPECT_GT(quiet, row.threshold);
            else
                EXPECT_GE(quiet, row.threshold - 1e-9);
            EXPECT_LE(quiet, row.threshold + MasterBouncer::tickSeconds + 1e-6);
            if (row.note) {
                ASSERT_EQ(bouncer.answered.size(), 1u);
                EXPECT_TRUE(bouncer.answered[0].contains(*row.note)) << bouncer.answered[0];
            } else {
                EXPECT_TRUE(bouncer.answered.empty());
            }
        }
        if (progress && *progress) progress->close();
    }
}

TEST_F(MasterWaitTest, EveryAskedFormatMustBeWrittenAndStill) {
    auto both = MasterSpec::standard();
    both.formats = {Format::pcm, Format::mp3};
    const auto before = MasterBouncer::stampsOf(folder);
    append(folder / "Song.wav");
    later(10, [&] { append(folder / "Song.mp3"); });
    MasterBouncer bouncer(both, 60);
    const double start = now();
    EXPECT_TRUE(wait(bouncer, before, false));
    EXPECT_GT(now() - start, 10 + 3.5);

    // A folder that keeps growing never finishes; the deadline ends it.
    std::function<void()> grow = [&] {
        append(folder / "Song.wav");
        later(0.5, grow);
    };
    later(0.5, grow);
    MasterBouncer growing(MasterSpec::standard(), 40);
    EXPECT_FALSE(wait(growing, MasterBouncer::stampsOf(folder), true));
    EXPECT_EQ(growing.stoppedBy, std::nullopt);
    clock->dropPending();
}

TEST_F(MasterWaitTest, NewAudioUnderAnotherNameCountsAndHiddenFilesDoNot) {
    const auto before = MasterBouncer::stampsOf(folder);
    append(folder / ".hidden.wav");
    MasterBouncer hidden(MasterSpec::standard(), 20);
    EXPECT_FALSE(wait(hidden, before, true));

    append(folder / "Take 3.wav");
    MasterBouncer other(MasterSpec::standard(), 20);
    EXPECT_TRUE(wait(other, before, true));
}

TEST_F(MasterWaitTest, AFileTheFolderHeldBeforeIsNotTheBounces) {
    // An earlier master, and a stem of a track named like the soloed one.
    append(folder / "Song.wav");
    append(folder / "Bass Gtr.wav");
    const auto before = MasterBouncer::stampsOf(folder);
    for (const std::string name : {"Song", "Bass"}) {
        SCOPED_TRACE(name);
        MasterBouncer bouncer(MasterSpec::standard(), 3600);
        const double start = now();
        EXPECT_FALSE(wait(bouncer, before, true, name));
        EXPECT_EQ(bouncer.stoppedBy, "Logic has not been bouncing for two minutes and has written nothing new");
        EXPECT_GT(now() - start, 120);
        EXPECT_LT(now() - start, 121.5);
    }
}

TEST_F(MasterWaitTest, EscStopsLogicsBounceWithinAPoll) {
    auto progress = logic.startBounce();
    const auto before = MasterBouncer::stampsOf(folder);
    double pressed = 0;
    later(5.02, [&] {
        pressed = now();
        DriveStop::press();
    });
    MasterBouncer bouncer(MasterSpec::standard(), 3600);
    EXPECT_FALSE(wait(bouncer, before, true));
    EXPECT_EQ(bouncer.stoppedBy, "Stopped: you pressed Esc.");
    EXPECT_LE(now() - pressed, 0.05 + 1e-6);
    EXPECT_EQ(logic.bounceStops(), 1);
    EXPECT_FALSE(progress.isOpen());
}

TEST_F(MasterWaitTest, AQuestionNoAnswerIsSafeForEndsTheWait) {
    const auto before = MasterBouncer::stampsOf(folder);
    auto ask = logic.showDialog({.kind = platform::SimulatedLogic::DialogSpec::Kind::dialog,
                                 .texts = {"Keep the take you just recorded?"},
                                 .modal = true});
    ask.addButton("Keep");
    ask.addButton("Discard");
    MasterBouncer bouncer(MasterSpec::standard(), 3600);
    EXPECT_FALSE(wait(bouncer, before, true));
    ASSERT_TRUE(bouncer.stoppedBy);
    EXPECT_TRUE(bouncer.stoppedBy->starts_with("Logic is asking \u201C") ||
                bouncer.stoppedBy->starts_with("Logic is asking \""))
        << *bouncer.stoppedBy;

    MasterBouncer none(MasterSpec::standard(), 0);
    const double start = now();
    EXPECT_FALSE(wait(none, before, true));
    EXPECT_EQ(now(), start);
}

}  // namespace
}  // namespace tavrel::test
