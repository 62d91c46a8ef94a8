// The wait for Live's render on its own: files written and grown on the
// manual clock, Live's windows shown and closed meanwhile.
#include "LiveExportDriveSupport.h"

#include <fstream>

#include "QVXCore/Accessibility/AXSafe.h"

namespace tavrel {
namespace {

using test::LiveExportDrive;
namespace fs = std::filesystem;
using platform::Seconds;

class LiveExportWait : public LiveExportDrive {
protected:
    // Appends `bytes` to a file of the folder at `at` seconds from now.
    void grow(const std::string& name, double at, std::size_t bytes) {
        clock->schedule(Seconds(at), [path = out.path() / name, bytes] {
            std::ofstream(path, std::ios::binary | std::ios::app) << std::string(bytes, 'x');
        });
    }
    LiveExportEnvironment::WaitOutcome wait(int expected, platform::AXElement panel = {}) {
        const auto before = AXSafe::windows(AXSafe::application(live->pid()));
        LiveExportEnvironment environment(live->pid(), std::nullopt);
        started = clock->monotonicNow();
        return environment.waitForExport(out.path(), before, expected, panel, {});
    }
    double elapsed() const { return std::chrono::duration<double>(clock->monotonicNow() - started).count(); }

    platform::MonoTime started{};
};

// Every change in size restarts both quiet measures: the 3 s of a full
// folder and the 20 s of a short one.
TEST_F(LiveExportWait, AGrowingFileHoldsTheWait) {
    struct Case {
        std::string what;
        int expected;
        double every;  // seconds between the file's growths, from 1 s on
        int growths;
        double quiet;  // the quiet time that then ends the wait
    } cases[] = {
        {"all files there, still growing", 1, 2, 20, 3},
        {"one of two files, still growing", 2, 10, 6, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : fs::directory_iterator(out.path())) fs::remove_all(f.path());
        for (int n = 0; n < c.growths; ++n) grow(c.what + ".wav", 1 + n * c.every, 1000);
        const double last = 1 + (c.growths - 1) * c.every;
        const auto outcome = wait(c.expected);
        EXPECT_FALSE(outcome.failure) << *outcome.failure;
        ASSERT_EQ(outcome.files.size(), 1u);
        EXPECT_EQ(fs::file_size(outcome.files.front()), 1000u * static_cast<std::size_t>(c.growths));
        EXPECT_GE(elapsed(), last + c.quiet);
        EXPECT_LT(elapsed(), last + c.quiet + 1.5);
    }
}

// A window of Live's offering only Cancel (or Stop) is a render going on:
// nothing is pressed and the wait holds while it shows.
TEST_F(LiveExportWait, AWindowWithOnlyCancelOrStopIsProgress) {
    for (const std::string button : {"Cancel", "Stop"}) {
        SCOPED_TRACE(button);
        for (const auto& f : fs::directory_iterator(out.path())) fs::remove_all(f.path());
        grow("Song.wav", 1, 1000);
        platform::MemoryAXNode::Ptr window;
        clock->schedule(Seconds(2), [&] { window = exporting->showQuestion("", {"Exporting…"}, {button}); });
        clock->schedule(Seconds(200), [&] { exporting->closeWindow(window); });
        const auto outcome = wait(1);
        EXPECT_FALSE(outcome.failure) << *outcome.failure;
        EXPECT_EQ(outcome.files.size(), 1u);
        EXPECT_GE(elapsed(), 200);
        EXPECT_TRUE(outcome.lines.empty());
        EXPECT_TRUE(exporting->answers().empty()) << "a Cancel-only window was pressed";
    }
}

// A save panel that never closes ends the wait after 30 s, even with files
// in the folder, and Esc while it shows stops at the next poll.
TEST_F(LiveExportWait, TheSavePanelStillOpen) {
    const auto panel = exporting->showQuestion("", {"Save As:", "Song"}, {"Cancel", "Save"});
    grow("Song.wav", 2, 1000);
    const auto outcome = wait(1, panel->element());
    EXPECT_EQ(outcome.failure, "Live's save panel is still open after 30 s: \"Save As: Song\".");
    EXPECT_EQ(outcome.files.size(), 1u);
    EXPECT_GT(elapsed(), 30);
    EXPECT_LE(elapsed(), 31);

    clock->schedule(Seconds(5), [] { DriveStop::press(); });
    const auto stopped = wait(1, panel->element());
    EXPECT_EQ(stopped.failure, "Stopped: you pressed Esc.");
    EXPECT_LE(elapsed(), 5.5);
}

}  // namespace
}  // namespace tavrel
