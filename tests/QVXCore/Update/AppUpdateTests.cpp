#include "QVXCore/Update/AppUpdate.h"

#include "QVXCore/Support/Files.h"
#include "tests/QVXCore/Update/UpdateArchives.h"
#include "TestSupport/TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::Update::AppUpdate {
namespace {

using test::TempDir;
using test::Entry;
using test::Key;
using test::goneProcess;
using test::info;
using test::writeArchive;


TEST(AppUpdateDownload, SizeComesBeforeTheDigest) {
    TempDir dir;
    const auto file = dir / "t.tar.gz";
    ASSERT_TRUE(Files::writeAtomically(file, "abc"));
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_TRUE(verifyDownload(file, 3, digest));
    std::string upper = digest;
    for (char& c : upper) c = char(std::toupper(c));
    EXPECT_TRUE(verifyDownload(file, 3, upper)) << "a published digest in upper case";
    EXPECT_EQ(verifyDownload(file, 3, std::string(64, 'a')).error(), Failure::checksum(std::string(64, 'a'), digest));
    EXPECT_EQ(verifyDownload(file, 4, digest).error().errorDescription(), "the download is 3 bytes, not 4");
    EXPECT_EQ(verifyDownload(dir / "gone", 3, digest).error(), Failure::size(3, -1));
}

TEST(AppUpdateDownload, OnlyThePinnedKeysSignaturePasses) {
    TempDir dir;
    const auto file = dir / "t.tar.gz";
    ASSERT_TRUE(Files::writeAtomically(file, std::string(100000, 'x')));
    Key maker, someoneElse;
    maker.sign(file, dir / "t.tar.gz.sig");
    EXPECT_TRUE(checkSignature(file, dir / "t.tar.gz.sig", maker.publicHex()));

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string key;
        std::string sentence;
    } cases[] = {
        {"another key's signature", [&] { someoneElse.sign(file, dir / "t.tar.gz.sig"); }, maker.publicHex(),
         "the new version isn't signed by Oskiva (someone else's signature)"},
        {"no signature", [&] { fs::remove(dir / "t.tar.gz.sig"); }, maker.publicHex(),
         "the new version isn't signed by Oskiva (unreadable)"},
        {"a signature of the wrong length", [&] { ASSERT_TRUE(Files::writeAtomically(dir / "t.tar.gz.sig", "short")); },
         maker.publicHex(), "the new version isn't signed by Oskiva (unreadable)"},
        {"no key configured", [&] { maker.sign(file, dir / "t.tar.gz.sig"); }, "",
         "the new version isn't signed by Oskiva (no key to check it with)"},
        {"the file changed after signing",
         [&] {
             maker.sign(file, dir / "t.tar.gz.sig");
             ASSERT_TRUE(Files::writeAtomically(file, std::string(100000, 'y')));
         },
         maker.publicHex(), "the new version isn't signed by Oskiva (someone else's signature)"},
    };
    for (const auto& c : cases) {
        c.arrange();
        auto checked = checkSignature(file, dir / "t.tar.gz.sig", c.key);
        ASSERT_FALSE(checked) << c.what;
        EXPECT_EQ(checked.error().errorDescription(), c.sentence) << c.what;
    }
}

TEST(AppUpdateUnpack, EntriesThatLeadOutAreRefusedAndNothingIsWrittenOutside) {
    struct Case {
        const char* what;
        Entry bad;
    } cases[] = {
        {"a parent step", {"../x", "evil"}},
        {"a parent step further in", {"bin/../../x", "evil"}},
        {"an absolute path", {"/tmp/tavrel-update-test-x", "evil"}},
        {"a link out", {"lib", Entry::link, "../.."}},
        {"an absolute link", {"lib", Entry::link, "/etc"}},
        {"a hard link", {"h", Entry::hardLink, "/etc/passwd"}},
        {"a pipe", {"p", Entry::fifo}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto into = dir / "stage";
        fs::create_directory(into);
        writeArchive(dir / "a.tar.gz", {{"Info.json", info("x", "1")}, c.bad, {"after", "late"}});
        auto unpacked = unpack(dir / "a.tar.gz", into);
        ASSERT_FALSE(unpacked) << c.what;
        EXPECT_EQ(unpacked.error().kind, Failure::Kind::tool) << c.what;
        EXPECT_FALSE(fs::exists(dir / "x")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/tavrel-update-test-x")) << c.what;
        EXPECT_FALSE(fs::exists(into / "after")) << c.what << ": nothing after the refused entry";
    }
}

TEST(AppUpdateUnpack, FilesFoldersAndInwardLinksArrive) {
    TempDir dir;
    writeArchive(dir / "a.tar.gz", {{"./", Entry::folder},
                                    {"bin/", Entry::folder},
                                    {"bin/tavrel", "#!/bin/sh\n"},
                                    {"lib/libx.so.1", "elf"},
                                    {"lib/libx.so", Entry::link, "libx.so.1"},
                                    {"Info.json", info("x", "1")}});
    fs::create_directory(dir / "stage");
    ASSERT_TRUE(unpack(dir / "a.tar.gz", dir / "stage"));
    EXPECT_EQ(Files::read(dir / "stage/lib/libx.so", 100), "elf");
    EXPECT_TRUE(fs::status(dir / "stage/bin/tavrel").permissions() != fs::perms::none);
    EXPECT_TRUE((fs::status(dir / "stage/bin/tavrel").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST(AppUpdateStage, TheInformationFileMustNameTheAppAndVersion) {
    struct Case {
        std::string infoText;  // empty: no file
        std::string sentence;
    } cases[] = {
        {"", "there is no app in the download"},
        {R"({"version": "2.2"})", "the download is a different app (?)"},
        {info("org.other", "2.2"), "the download is a different app (org.other)"},
        {info("com.oskiva.tavrel", "2.1"), "the download is version 2.1, not 2.2"},
        {"[", "the new version's Info.json can't be read"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directories(dir / "opt/Tavrel");
        std::vector<Entry> entries{{"bin/tavrel", "x"}};
        if (!c.infoText.empty()) entries.push_back({"Info.json", c.infoText});
        writeArchive(dir / "a.tar.gz", entries);
        auto staged = stage(dir / "a.tar.gz", dir / "opt/Tavrel", "com.oskiva.tavrel", "2.2");
        ASSERT_FALSE(staged) << c.infoText;
        EXPECT_EQ(staged.error().errorDescription(), c.sentence);
        EXPECT_FALSE(fs::exists(stagedPath(dir / "opt/Tavrel", "2.2"))) << "a staged folder that failed is removed";
    }
}

TEST(AppUpdateStage, ASignedDownloadIsStagedBesideTheInstalledFolder) {
    TempDir dir;
    fs::create_directories(dir / "opt/Tavrel");
    fs::permissions(dir / "opt/Tavrel", fs::perms(0755));
    writeArchive(dir / "t.tar.gz", {{"Info.json", info("com.oskiva.tavrel", "2.2")}, {"bin/tavrel", "new"}});
    Key maker;
    maker.sign(dir / "t.tar.gz", dir / "t.tar.gz.sig");
    const auto digest = *sha256Hex(dir / "t.tar.gz");
    CatalogRelease release{"2.2", std::nullopt, std::nullopt, {},
                           CatalogRelease::Mac{"t.tar.gz", int64_t(fs::file_size(dir / "t.tar.gz")), digest, "https://x"},
                           false, std::nullopt};

    auto staged = prepare(release, dir / "t.tar.gz", dir / "opt/Tavrel", "com.oskiva.tavrel", maker.publicHex());
    ASSERT_TRUE(staged) << staged.error().errorDescription();
    EXPECT_EQ(*staged, dir / "opt/.Tavrel 2.2.update");
    EXPECT_EQ(Files::read(*staged / "bin/tavrel", 100), "new");
    EXPECT_EQ(fs::status(*staged).permissions(), fs::perms(0755));

    // Nothing is unpacked before the signature holds.
    fs::remove_all(*staged);
    Key someoneElse;
    auto refused = prepare(release, dir / "t.tar.gz", dir / "opt/Tavrel", "com.oskiva.tavrel", someoneElse.publicHex());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Failure::Kind::signature);
    EXPECT_FALSE(fs::exists(dir / "opt/.Tavrel 2.2.update"));

    // A version label cannot name another folder.
    EXPECT_EQ(stagedPath(dir / "opt/Tavrel", "2.2-x/../../y"), dir / "opt/.Tavrel 2.2-x_.._.._y.update");
    release.mac.reset();
    EXPECT_EQ(prepare(release, dir / "t.tar.gz", dir / "opt/Tavrel", "com.oskiva.tavrel", maker.publicHex()).error(),
              Failure::noAppInside());
}

TEST(AppUpdateStage, AnInstallFolderThatCannotBeWrittenIsRefusedBeforeAnything) {
    TempDir dir;
    writeArchive(dir / "t.tar.gz", {{"Info.json", info("a", "2")}});
    // Gone: nothing to write into.
    auto staged = stage(dir / "t.tar.gz", dir / "opt/Tavrel", "a", "2");
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().errorDescription(), "the app can't write to " + (dir / "opt").string());
    EXPECT_FALSE(fs::exists(dir / "opt/.Tavrel 2.update"));
    if (::geteuid() == 0) GTEST_SKIP() << "root writes through permissions";
    fs::create_directories(dir / "opt/Tavrel");
    fs::permissions(dir / "opt", fs::perms(0555));
    EXPECT_EQ(stage(dir / "t.tar.gz", dir / "opt/Tavrel", "a", "2").error().kind, Failure::Kind::notWritable);
    fs::permissions(dir / "opt", fs::perms(0755));
}

// The swap script runs under /bin/sh with stand-ins on PATH for what would
// wait or what should fail, so no test waits for real.
class Swap : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "opt/My 'Apps'/Tavrel");
        ASSERT_TRUE(Files::writeAtomically(dir / "opt/My 'Apps'/Tavrel/version", "old"));
        fs::create_directories(staged);
        ASSERT_TRUE(Files::writeAtomically(staged / "version", "new"));
        stub("sleep", "#!/bin/sh\n:\n");
    }
    void stub(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::writeAtomically(dir / "bin" / name, text, 0755));
    }
    int run(pid_t pid, std::optional<fs::path> relaunch = std::nullopt) {
        if (!Files::writeAtomically(dir / "swap.sh", swapScript(pid, staged, target, relaunch, dir / "update.log"))) {
            ADD_FAILURE() << "the script could not be written";
            return -1;
        }
        const std::string command = "PATH=" + shellQuoted((dir / "bin").string()) + ":/usr/bin:/bin /bin/sh " +
                                    shellQuoted((dir / "swap.sh").string());
        const int status = std::system(command.c_str());
        return WEXITSTATUS(status);
    }
    std::string lastLogLine() {
        auto log = Files::read(dir / "update.log", 1 << 20).value_or("");
        if (!log.empty() && log.back() == '\n') log.pop_back();
        return log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
    }

    TempDir dir;
    fs::path target = dir / "opt/My 'Apps'/Tavrel";
    fs::path staged = dir / "opt/My 'Apps'/.Tavrel 2.2.update";
};

TEST_F(Swap, TheStagedFolderReplacesTheInstalledOneWhenTheAppHasGone) {
    EXPECT_EQ(run(goneProcess()), 0);
    EXPECT_EQ(Files::read(target / "version", 10), "new");
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(asidePath(target)));
    EXPECT_TRUE(lastLogLine().ends_with(" updated Tavrel")) << lastLogLine();
    EXPECT_EQ(lastLogLine().size(), std::string("2026-12-17 20:00:00 updated Tavrel").size());
}

TEST_F(Swap, AnAppStillRunningAfterAMinuteIsNotUpdated) {
    EXPECT_EQ(run(::getpid()), 1);
    EXPECT_EQ(Files::read(target / "version", 10), "old");
    EXPECT_TRUE(lastLogLine().ends_with("the app still running after 60 s: not updated")) << lastLogLine();
}

TEST_F(Swap, AFailedFinalMovePutsTheOldAppBack) {
    stub("mv", "#!/bin/sh\ncase \"$2\" in *.update) exit 1;; esac\nexec /bin/mv \"$@\"\n");
    EXPECT_EQ(run(goneProcess()), 1);
    EXPECT_EQ(Files::read(target / "version", 10), "old");
    EXPECT_TRUE(lastLogLine().ends_with("could not put the new app in place: the old one is back")) << lastLogLine();
}

TEST_F(Swap, NothingStagedMovesNothing) {
    fs::remove_all(staged);
    EXPECT_EQ(run(goneProcess()), 1);
    EXPECT_EQ(Files::read(target / "version", 10), "old");
    EXPECT_TRUE(lastLogLine().ends_with("nothing staged"));
}

TEST_F(Swap, TheRelaunchStartsTheNewProgramOnlyAfterTheSwap) {
    ASSERT_TRUE(Files::writeAtomically(staged / "tavrel", "#!/bin/sh\necho started > \"$(dirname \"$0\")/ran\"\n", 0755));
    stub("setsid", "#!/bin/sh\n[ \"$1\" = -f ] && shift\nexec \"$@\"\n");
    EXPECT_EQ(run(goneProcess(), target / "tavrel"), 0);
    EXPECT_EQ(Files::read(target / "ran", 100), "started\n");
}

TEST(AppUpdateLaunch, TheScriptIsPrivateAndStartsAtOnce) {
    TempDir dir;
    const auto work = dir / "cache/Updates";
    fs::create_directories(work);
    // Watch for the script's log line: it runs detached, so its end is seen there.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, work.c_str(), IN_CLOSE_WRITE), 0);
    // Nothing staged: the started script only logs that and ends.
    ASSERT_TRUE(launchSwap(goneProcess(), dir / "none", dir / "Tavrel", std::nullopt, work));
    EXPECT_EQ(fs::status(work).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(work / "swap.sh").permissions(), fs::perms(0700));
    pollfd ready{watch, POLLIN, 0};
    for (int i = 0; i < 100 && !Files::read(work / "update.log", 1000).value_or("").ends_with("nothing staged\n"); ++i)
        if (::poll(&ready, 1, 10'000) == 1) {
            char events[4096];
            (void)::read(watch, events, sizeof events);
        }
    ::close(watch);
    EXPECT_TRUE(Files::read(work / "update.log", 1000).value_or("").ends_with(" nothing staged\n"));
}

}  // namespace
}  // namespace tavrel::Update::AppUpdate
