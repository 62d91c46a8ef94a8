#include "main/Plan.h"
#include "main/Remover.h"

#include "Fixture.h"
#include "Support.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::uninstaller::test {
namespace {

using Paths = std::vector<fs::path>;
using Failures = std::vector<Remover::Failure>;

struct MoveTest : HomeFixture {};

TEST_F(MoveTest, IntoAFolderTakesTheNextFreeNameAndLeavesOthers) {
    const fs::path into = root / "into";
    write(into / "Tavrel/a", "first");
    write(into / "2 Tavrel/a", "second");
    write(root / "apps/Tavrel/a", "third");
    EXPECT_TRUE(Remover::move({root / "apps/Tavrel"}, into, folders).empty());
    EXPECT_FALSE(fs::exists(root / "apps/Tavrel"));
    std::ifstream third(into / "3 Tavrel/a"), first(into / "Tavrel/a");
    std::string a, b;
    third >> a;
    first >> b;
    EXPECT_EQ(a, "third");
    EXPECT_EQ(b, "first");
}

TEST_F(MoveTest, UncreatableFolderFailsEveryExistingItem) {
    write(root / "plain-file");
    write(root / "one");
    write(root / "two");
    const Failures failures =
        Remover::move({root / "one", root / "gone", root / "two"}, root / "plain-file/into", folders);
    EXPECT_EQ(failures, (Failures{{root / "one", "Not a directory"}, {root / "two", "Not a directory"}}));
}

TEST_F(MoveTest, TrashFollowsTheStandardAndNeverReplaces) {
    write(root / "a/Tavrel", "one");
    write(root / "b/Tavrel", "two");
    EXPECT_TRUE(Remover::move({root / "a/Tavrel", root / "b/Tavrel", root / "gone"}, std::nullopt, folders).empty());
    const fs::path trash = folders.dataHome / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files/Tavrel"));
    EXPECT_TRUE(fs::exists(trash / "files/Tavrel 2"));
    std::ifstream info(trash / "info/Tavrel.trashinfo");
    std::string header, path;
    std::getline(info, header);
    std::getline(info, path);
    EXPECT_EQ(header, "[Trash Info]");
    EXPECT_EQ(path, "Path=" + (root / "a/Tavrel").string());
}

TEST_F(MoveTest, TrashedLinkLeavesItsTarget) {
    write(root / "target/keep", "kept");
    fs::create_symlink(root / "target", root / "link");
    EXPECT_TRUE(Remover::move({root / "link"}, std::nullopt, folders).empty());
    EXPECT_TRUE(fs::is_symlink(folders.dataHome / "Trash/files/link"));
    EXPECT_TRUE(fs::exists(root / "target/keep"));
}

TEST_F(MoveTest, FallbackDecidesWhenTheTrashFails) {
    // A file where the Trash should be: our own trash fails, as root too.
    write(folders.dataHome / "Trash");
    write(root / "item");
    int asked = 0;
    EXPECT_TRUE(Remover::move({root / "item"}, std::nullopt, folders, [&](const fs::path&) { return ++asked, true; })
                    .empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Remover::move({root / "item"}, std::nullopt, folders, [](const fs::path&) { return false; }),
              (Failures{{root / "item", "Not a directory"}}));
}

TEST(ForgetSignIn, ClearsEveryServiceOfBothEditions) {
    MemoryKeyring keyring;
    for (const char* service : {"com.oskiva.tavrel.account", "com.oskiva.tavrel.cloud", "com.oskiva.brisolt.account",
                                "com.oskiva.brisolt.cloud"})
        keyring.items.emplace(service, "token");
    keyring.items.emplace("com.oskiva.tavrel.orvi", "kept");
    Remover::forgetSignIn(keyring);
    EXPECT_EQ(keyring.items, (std::multimap<std::string, std::string>{{"com.oskiva.tavrel.orvi", "kept"}}));
}

// A stand-in application started from an install of ours.
struct QuitTest : HomeFixture {
    ScopedManualClock manual;
    fs::path app;
    pid_t child = -1;

    void start(const char* mode) {
        app = folders.homeApplications() / "Tavrel";
        install(app);
        fs::copy_file(UNINSTALLER_TEST_APP, app / "bin/tavrel", fs::copy_options::overwrite_existing);
        fs::permissions(app / "bin/tavrel", fs::perms::owner_all);
        child = ::fork();
        if (child == 0) {
            // Ignored dispositions survive exec, so the copy declines from its first instant.
            if (std::string(mode) == "ignore") ::signal(SIGTERM, SIG_IGN);
            ::execl((app / "bin/tavrel").c_str(), "tavrel", mode, nullptr);
            ::_exit(127);
        }
        // Until the child runs our program, /proc shows the test's own.
        for (;;) {
            char buffer[4096];
            ssize_t n = ::readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), buffer, sizeof buffer);
            if (n > 0 && std::string(buffer, std::size_t(n)) == (app / "bin/tavrel").string()) break;
            ::sched_yield();
        }
        // Reaping in the wait's turns lets an ended child leave /proc.
        manual.clock.onSleep = [this] {
            int status = 0;
            if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) child = -1;
        };
    }
    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    Remover::QuitOptions options(Paths sockets) { return {.installs = {app}, .procRoot = "/proc", .sockets = sockets}; }
};

TEST_F(QuitTest, NothingRunningIsTrueAtOnce) {
    const auto before = manual.clock.now();
    EXPECT_TRUE(Remover::quitTavrel({.installs = {folders.homeApplications() / "Tavrel"}, .procRoot = "/proc", .sockets = {}}));
    EXPECT_EQ(manual.clock.now(), before);
}

TEST_F(QuitTest, CopyThatEndsOnTerminateQuits) {
    start("term");
    // SIGTERM arrives at once; the blocking reap stands in for the turns
    // (the copy may also have ended before the first test).
    manual.clock.onSleep = [this] {
        if (child > 0 && ::waitpid(child, nullptr, 0) == child) child = -1;
    };
    EXPECT_TRUE(Remover::quitTavrel(options({root / "no-socket"})));
    int status = 0;
    if (child > 0) {
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    child = -1;
}

TEST_F(QuitTest, CopyThatDeclinesIsFalseAfterTwelveSecondsAndRunsOn) {
    start("ignore");
    const auto before = manual.clock.now();
    EXPECT_FALSE(Remover::quitTavrel(options({root / "no-socket"})));
    EXPECT_EQ(manual.clock.now() - before, std::chrono::seconds(12));
    EXPECT_EQ(::kill(child, 0), 0);
}

TEST_F(QuitTest, AnsweringSocketGetsQuitAndNoSignal) {
    QLocalServer server;
    const fs::path socket = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "quit-test.socket";
    ASSERT_TRUE(server.listen(QString::fromStdString(socket.string())));
    start("term");
    EXPECT_FALSE(Remover::quitTavrel(options({socket})));
    EXPECT_EQ(::kill(child, 0), 0);  // no SIGTERM was sent
    ASSERT_TRUE(server.waitForNewConnection(1000));
    QLocalSocket* peer = server.nextPendingConnection();
    while (peer->bytesAvailable() < 4 && peer->waitForReadyRead(1000)) {
    }
    EXPECT_EQ(peer->readAll(), QByteArray("quit"));
}

}  // namespace
}  // namespace tavrel::uninstaller::test
