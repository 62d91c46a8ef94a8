// The child's line protocol: one answer for each command, never another's.
// A small shell script stands in for the runner, so each case controls when
// the child answers.

#include "Platform/SimulatedLive/LiveScriptProcess.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace tavrel::platform {
namespace {

namespace fs = std::filesystem;

bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class LiveScriptProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/bin/sh", X_OK) != 0) GTEST_SKIP() << "no /bin/sh here";
    }
    LiveScriptProcess::Options runner(const std::string& script, int answerMilliseconds = 20'000) {
        const auto file = dir / "runner.sh";
        std::ofstream(file) << script;
        return {.runner = file, .scriptParent = dir.path(), .home = dir / "home", .python = "/bin/sh",
                .answerMilliseconds = answerMilliseconds};
    }

    test::TempDir dir;
};

constexpr const char* echoing =
    "echo ready\n"
    "while read -r line; do\n"
    "  case \"$line\" in\n"
    "    quit) echo stopped; exit 0 ;;\n"
    "    *) echo \"got $line\" ;;\n"
    "  esac\n"
    "done\n";

// A line break inside a command would reach the child as two commands (a
// path holding one, say) and leave every later answer one behind; such a
// command is refused unsent. The child reads a carriage return as a break too.
TEST_F(LiveScriptProcessTest, ACommandHoldingALineBreakIsRefusedUnsent) {
    LiveScriptProcess process(runner(echoing));
    ASSERT_TRUE(process.ready()) << process.problem();
    for (const std::string command : {"one\nquit", "one\rquit", "one\n"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(process.ask(command), std::nullopt);
        EXPECT_EQ(process.ask("two"), "got two");
    }
    EXPECT_FALSE(process.load("/sets/Night\nDrive.als"));
    EXPECT_EQ(process.ask("three"), "got three");
    EXPECT_TRUE(process.stop());
}

// An answer that comes after its wait ran out would be taken for the next
// command's; the child that missed its answer is let go instead, and asking
// it again fails.
TEST_F(LiveScriptProcessTest, AChildThatMissedAnAnswerIsNotAskedAgain) {
    LiveScriptProcess process(runner("echo ready\n"
                                     "read -r first\n"
                                     "read -r second\n"
                                     "echo \"late $first\"\n"
                                     "echo \"got $second\"\n"
                                     "read -r third\n"
                                     "echo \"got $third\"\n",
                                     50));
    ASSERT_TRUE(process.ready()) << process.problem();
    const pid_t pid = process.pid();
    EXPECT_EQ(process.ask("one"), std::nullopt);
    EXPECT_EQ(process.ask("two"), std::nullopt);
    EXPECT_EQ(process.ask("three"), std::nullopt);
    EXPECT_FALSE(process.running());
    EXPECT_TRUE(reaped(pid));
}

// A child that says it stopped but goes on running is not waited for
// without end (with the lock held): it is killed once its answer's wait is
// over, and reaped.
TEST_F(LiveScriptProcessTest, AChildThatSaysItStoppedButRunsOnIsKilled) {
    LiveScriptProcess process(runner("echo ready\n"
                                     "read -r line\n"
                                     "echo stopped\n"
                                     "exec sleep 600\n",
                                     50));
    ASSERT_TRUE(process.ready()) << process.problem();
    const pid_t pid = process.pid();
    EXPECT_TRUE(process.stop());
    EXPECT_FALSE(process.running());
    EXPECT_TRUE(reaped(pid));
}

}  // namespace
}  // namespace tavrel::platform
