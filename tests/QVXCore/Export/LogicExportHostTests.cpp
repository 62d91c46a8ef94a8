// Logic's environment of an export run, on the simulated Logic: the front
// document, opening with its settle wait, saving, track names through
// Select Tracks, other mixes with their mutes, and stems with muted tracks.
#include "QVXCore/Cleanup/LogicCleanTracks.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/StemExport/StemRequest.h"

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/SimulatedBounces.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "Platform/SimulatedLogic/SimulatedOpenQuestions.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <regex>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::Seconds;
using platform::SimulatedLogic;
using Kind = platform::SimulatedTrackKind;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An environment variable set for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class LogicExportHostTest : public test::SimulatedLogicTest {
protected:
    LogicExportHostTest() {
        fs::create_directories(project);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        logic.setEdited(false);
        logic.setVisibleRows(14);
        logic.setSelectTracksDelay(Seconds{0.1});
        platform::setWorkspace(workspace);
        logic.attach(*workspace);
        env.startTask = [](std::function<void()> task) { task(); };
    }
    ~LogicExportHostTest() override {
        logic.quit();
        platform::resetWorkspace();
    }

    double now() const { return std::chrono::duration<double>(clock->elapsed()).count(); }
    int number(const std::string& name) const { return logic.trackNamed(name).number(); }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    test::TempDir folder;
    fs::path project = folder / "Song.logicx";
    LogicExportEnvironment env{logic.pid()};
};

// --- The front document --------------------------------------------------------

TEST_F(LogicExportHostTest, anUntitledProjectHasTheNameUntitledAndOthersUnsavedCount) {
    logic.addTrack("Kick");
    logic.setProjectName("Untitled 3");
    logic.install();
    logic.projectWindow().document(std::nullopt);
    auto front = env.front();
    EXPECT_FALSE(front.url);
    EXPECT_EQ(front.name, "Untitled");
    EXPECT_FALSE(front.otherUnsaved);

    logic.addWindow("Other - Tracks", "file://" + (folder / "Other.logicx").string() + "/").edited();
    logic.projectWindow().toFront();
    front = env.front();
    EXPECT_TRUE(front.otherUnsaved);
}

TEST_F(LogicExportHostTest, anotherWindowOfTheSameProjectIsNotAnotherUnsavedProject) {
    logic.addTrack("Kick");
    logic.install();
    const auto link = folder / "Linked.logicx";
    fs::create_directory_symlink(project, link);
    logic.addWindow("Song - Mixer", "file://" + link.string() + "/").edited();
    logic.projectWindow().toFront();
    const auto front = env.front();
    EXPECT_EQ(front.name, "Song");
    EXPECT_EQ(front.edited, false);
    EXPECT_FALSE(front.otherUnsaved);
}

// --- Opening -----------------------------------------------------------------------

class LogicExportOpenTest : public LogicExportHostTest {
protected:
    LogicExportOpenTest() {
        logic.addTrack("Kick");
        logic.setProjectTiming({.openDelay = Seconds{0}});
        logic.install();
        EXPECT_TRUE(env.close(false).ok);
        env.launch = [this](const fs::path& path) {
            opens.push_back(now());
            logic.openProject(path.string());
            return ProjectLibrary::OpenResult::opened();
        };
        env.waitUntilOpen = [this](double) {
            readyAt = now();
            return logic.projectOpen();
        };
    }

    std::vector<double> opens;
    double readyAt = -1;
};

TEST_F(LogicExportOpenTest, opensOnceLogicHasBeenQuietForTwoSeconds) {
    const auto report = env.open(project);
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(report.summary, "Opened.");
    EXPECT_DOUBLE_EQ(now() - readyAt, 2.5);
}

TEST_F(LogicExportOpenTest, eachWindowOnTheWayStartsTheQuietTimeAgain) {
    logic.after(Seconds{1.2}, [this] {
        auto progress = logic.showDialog({.kind = SimulatedLogic::DialogSpec::Kind::floating,
                                          .title = "Loading",
                                          .texts = {"Loading plug-ins 40 %"}});
        progress.addButton("Stop");
        logic.after(Seconds{1.0}, [progress]() mutable { progress.close(); });
    });
    const auto report = env.open(project);
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_DOUBLE_EQ(now() - readyAt, 4.5);
}

TEST_F(LogicExportOpenTest, answeredQuestionsFollowOpenedAndAStuckOneIsQuoted) {
    logic.after(Seconds{0.2}, [this] {
        auto missing = logic.showDialog({.kind = SimulatedLogic::DialogSpec::Kind::dialog,
                                         .texts = {"2 audio files are missing."}});
        for (const char* b : {"Skip All", "Skip", "Find\u2026"}) missing.addButton(b);
    });
    auto report = env.open(project);
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(report.summary,
              "Opened. Logic asked \"2 audio files are missing.\" \u2014 answered \"Skip All\": what is missing is left "
              "out; nothing is relinked or changed.");

    EXPECT_TRUE(env.close(false).ok);
    logic.after(Seconds{0.2}, [this] {
        auto keep = logic.showDialog({.kind = SimulatedLogic::DialogSpec::Kind::dialog,
                                      .texts = {"Keep the take you just recorded?"}});
        keep.addButton("Keep");
        keep.addButton("Discard");
    });
    report = env.open(project);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary,
              "Logic is asking about Song: \"Keep the take you just recorded?\" \u2014 no answer to it is safe to "
              "choose for you. Answer it in Logic, then run again.");
    EXPECT_LT(now() - readyAt, 5.0) << "the wait ends once the question is stuck";
}

// What each question Logic asks while opening comes to.
struct OpenQuestionCase {
    platform::SimulatedOpenQuestions::Question question;
    bool ok;
    std::string summary;
    std::string pressed;  // empty: nothing pressed
};

class LogicExportOpenQuestions : public LogicExportOpenTest, public testing::WithParamInterface<OpenQuestionCase> {};

TEST_P(LogicExportOpenQuestions, knownQuestionsAreAnsweredAndOthersStopTheOpen) {
    const auto& c = GetParam();
    platform::SimulatedDialog dialog;
    env.launch = [&](const fs::path& path) {
        logic.openProject(path.string());
        logic.after(Seconds{0.2}, [&] { dialog = platform::SimulatedOpenQuestions::show(logic, c.question); });
        return ProjectLibrary::OpenResult::opened();
    };
    const auto report = env.open(project);
    EXPECT_EQ(report.ok, c.ok);
    EXPECT_EQ(report.summary, c.summary);
    const auto presses = dialog.presses();
    EXPECT_EQ(presses.empty() ? std::string() : presses.front(), c.pressed);
}

using platform::SimulatedOpenQuestions::Question;
INSTANTIATE_TEST_SUITE_P(
    Cases, LogicExportOpenQuestions,
    testing::Values(
        OpenQuestionCase{Question::missingAudio, true,
                         "Opened. Logic asked \"2 audio files of the project could not be found.\" \u2014 answered "
                         "\"Skip All\": what is missing is left out; nothing is relinked or changed.",
                         "Skip All"},
        OpenQuestionCase{Question::pluginFailed, true,
                         "Opened. Logic asked \"The plug-in \u201CSpace Verb\u201D could not be loaded.\" \u2014 "
                         "answered \"OK\": the session opens without them; nothing in it is removed.",
                         "OK"},
        OpenQuestionCase{Question::savePrompt, false,
                         "Logic is asking about Song: \"Do you want to save the changes made to the project "
                         "\u201CSketch\u201D?\" \u2014 no answer to it is safe to choose for you. Answer it in Logic, "
                         "then run again.",
                         ""},
        OpenQuestionCase{Question::unanswerable, false,
                         "Logic is asking about Song: \"Keep the take you just recorded?\" \u2014 no answer to it is "
                         "safe to choose for you. Answer it in Logic, then run again.",
                         ""}));

// A launch that never comes back.
struct Hang {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    int returned = 0;
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return released; });
        ++returned;
        cv.notify_all();
    }
    // Until `count` launches have come back, so none outlives the test.
    void join(int count) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return returned == count; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
    }
};

TEST_F(LogicExportOpenTest, aHungLaunchEndsWithTheDidNotAppearSentenceOrEsc) {
    auto hang = std::make_shared<Hang>();
    env.startTask = {};  // a thread of its own
    env.launch = [hang](const fs::path&) {
        hang->wait();
        return ProjectLibrary::OpenResult::opened();
    };
    env.waitUntilOpen = [](double) { return false; };
    const double start = now();
    auto report = env.open(project);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Song did not appear in Logic within two minutes. Look at Logic.");
    EXPECT_LE(now() - start, LogicExportEnvironment::openSeconds + LogicExportEnvironment::openMarginSeconds + 0.1);

    clock->schedule(Seconds{3}, [] { DriveStop::press(); });
    report = env.open(project);
    EXPECT_EQ(report.summary, DriveStop::message);
    hang->release();
    hang->join(2);
}

// --- Saving ---------------------------------------------------------------------------

TEST_F(LogicExportHostTest, savingRecordsTheWayBackWithABudgetOfTwo) {
    logic.addTrack("Kick");
    logic.install();
    logic.setEdited(true);
    EXPECT_TRUE(env.save());
    ASSERT_TRUE(env.passPoint());
    EXPECT_EQ(env.passPoint()->maxUndoSteps, 2);
    EXPECT_TRUE(env.passPoint()->savedBefore);
    EXPECT_FALSE(env.runNote());
    EXPECT_TRUE(env.close(false).ok);
    EXPECT_FALSE(env.passPoint()) << "a closed project has no way back";
}

TEST_F(LogicExportHostTest, aSaveLogicNeverConfirmsLeavesItsNote) {
    logic.addTrack("Kick");
    logic.setSaveTiming({.saveDelay = std::nullopt});
    logic.install();
    logic.setEdited(true);
    EXPECT_FALSE(env.save());
    EXPECT_FALSE(env.passPoint());
    ASSERT_TRUE(env.runNote());
    EXPECT_FALSE(env.runNote()->empty());
}

// --- Track names --------------------------------------------------------------------

TEST_F(LogicExportHostTest, trackNamesLeaveOutSharedNamesAndUnusedTracks) {
    for (const char* name : {"Pad", "Pad", "Pad 2"}) logic.addTrack(name).kind(Kind::instrument).regions(1);
    logic.addTrack("Empty Synth").kind(Kind::instrument);
    logic.addTrack("Vox").regions(2);
    logic.addStack("Drums", {"Kick"}).open();
    logic.trackNamed("Kick").regions(1);
    logic.install();
    EXPECT_EQ(env.instrumentTrackNames(), std::vector<std::string>{"Pad 2"});
    EXPECT_EQ(env.audioTrackNames(), (std::vector<std::string>{"Vox", "Kick"}));

    logic.menus().item({"Edit", "Select Tracks", "Unused"})->destroy();
    logic.setTracksAreaMenus({.edit = false});
    EXPECT_EQ(env.instrumentTrackNames(), std::nullopt);
}

// --- Other mixes ------------------------------------------------------------------------

class LogicExportMixesTest : public LogicExportHostTest {
protected:
    LogicExportMixesTest() {
        for (const char* name : {"Beat", "Lead Vox", "Double Vox", "Bass"}) logic.addTrack(name).regions(1);
        logic.install();
        env.bounceMaster = [this](const MasterSpec&, int32_t, const fs::path& into, const std::string& name,
                                  std::optional<double>) {
            ++bounces;
            MasterBounceResult result;
            std::string muted;
            for (const char* track : {"Beat", "Lead Vox", "Double Vox", "Bass"})
                if (logic.trackMuted(number(track))) muted += std::string(muted.empty() ? "" : ",") + track;
            mutedWhileBouncing.push_back(muted);
            fs::create_directories(into);
            for (const auto& file : bounceFiles) {
                MasterFile master;
                master.url = into / (name + file);
                if (file != missingFile) std::ofstream(master.url) << "new";
                result.files.push_back(master);
            }
            result.folder = into;
            result.checks.push_back(StemCheck("Length", true, "3:00"));
            return result;
        };
        env.setMute = [this](int track, bool on, int32_t pid, TrackListSurface* surface) {
            if (on && track == refusesOn) return false;
            if (!on && refusesOff.contains(track)) return false;
            return LogicCleanTracks::setMute(track, on, pid, surface);
        };
    }

    fs::path mixes = folder / "mixes";
    int bounces = 0;
    std::vector<std::string> mutedWhileBouncing;
    std::vector<std::string> bounceFiles{".wav"};
    std::string missingFile;
    int refusesOn = 0;
    std::set<int> refusesOff;
};

TEST_F(LogicExportMixesTest, mutesWhileBouncingAndPutsEveryMuteBack) {
    logic.trackNamed("Bass").muted();
    const auto report =
        env.makeOtherMixes({"Lead Vox", "Double Vox", "Bass"}, MasterSpec::standard(), mixes, "Song instrumental");
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(mutedWhileBouncing, std::vector<std::string>{"Lead Vox,Double Vox,Bass"});
    EXPECT_FALSE(logic.trackMuted(number("Lead Vox")));
    EXPECT_TRUE(logic.trackMuted(number("Bass"))) << "muted before, so never pressed";
    EXPECT_EQ(report.files, std::vector<fs::path>{mixes / "Song instrumental.wav"});
    EXPECT_TRUE(fs::exists(mixes / "Song instrumental.wav"));
    for (const auto& entry : fs::directory_iterator(mixes))
        EXPECT_FALSE(entry.path().filename().string().starts_with("_bouncing ")) << entry.path();
}

TEST_F(LogicExportMixesTest, aMuteThatFailsUnmutesWhatWasMutedAndBouncesNothing) {
    refusesOn = number("Double Vox");
    const auto report =
        env.makeOtherMixes({"Lead Vox", "Double Vox", "Bass"}, MasterSpec::standard(), mixes, "Song instrumental");
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Logic would not mute \"Double Vox\". Nothing was bounced.");
    EXPECT_EQ(bounces, 0);
    for (const char* track : {"Lead Vox", "Double Vox", "Bass"}) EXPECT_FALSE(logic.trackMuted(number(track))) << track;
}

TEST_F(LogicExportMixesTest, mutesThatWillNotComeBackAreNamedWithItOrThem) {
    refusesOff = {number("Lead Vox")};
    auto report = env.makeOtherMixes({"Lead Vox", "Double Vox"}, MasterSpec::standard(), mixes, "Song a");
    EXPECT_EQ(report.summary, "Bounced, but Logic would not unmute Lead Vox. Unmute it in Logic.");
    EXPECT_FALSE(logic.trackMuted(number("Double Vox")));
    logic.trackNamed("Lead Vox").muted(false);
    refusesOff = {number("Lead Vox"), number("Double Vox")};
    report = env.makeOtherMixes({"Lead Vox", "Double Vox"}, MasterSpec::standard(), mixes, "Song b");
    EXPECT_EQ(report.summary, "Bounced, but Logic would not unmute Lead Vox, Double Vox. Unmute them in Logic.");
}

TEST_F(LogicExportMixesTest, escBeforeMutingBouncesNothingAndTheStopStays) {
    DriveStop::press();
    const auto report = env.makeOtherMixes({"Lead Vox"}, MasterSpec::standard(), mixes, "Song a");
    EXPECT_EQ(report.summary, LogicExportEnvironment::nothingBounced);
    EXPECT_EQ(bounces, 0);
    EXPECT_TRUE(DriveStop::isPressed());
}

TEST_F(LogicExportMixesTest, aFileThatCannotMoveKeepsTheBouncingFolder) {
    bounceFiles = {".wav", ".mp3"};
    missingFile = ".mp3";
    const auto report = env.makeOtherMixes({"Lead Vox"}, MasterSpec::standard(), mixes, "Song a");
    EXPECT_EQ(report.files, std::vector<fs::path>{mixes / "Song a.wav"});
    int bouncing = 0;
    for (const auto& entry : fs::directory_iterator(mixes))
        bouncing += entry.path().filename().string().starts_with("_bouncing ");
    EXPECT_EQ(bouncing, 1);
}

TEST_F(LogicExportMixesTest, anOlderFileGoesToTheTrashOrStaysWhenTheTrashRefuses) {
    fs::create_directories(mixes);
    std::ofstream(mixes / "Song a.wav") << "old";
    auto report = env.makeOtherMixes({"Lead Vox"}, MasterSpec::standard(), mixes, "Song a");
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(readFile(mixes / "Song a.wav"), "new");

    // A Trash that cannot be made: the older file must not be lost.
    const auto data = folder / "data";
    fs::create_directories(data);
    std::ofstream(data / "Trash") << "not a folder";
    ScopedEnv xdg("XDG_DATA_HOME", data.string());
    std::ofstream(mixes / "Song b.wav") << "old";
    report = env.makeOtherMixes({"Lead Vox"}, MasterSpec::standard(), mixes, "Song b");
    EXPECT_EQ(readFile(mixes / "Song b.wav"), "old");
    EXPECT_EQ(readFile(mixes / "Song b 2.wav"), "new");
    EXPECT_EQ(report.files, std::vector<fs::path>{mixes / "Song b 2.wav"});
    ASSERT_FALSE(report.details.empty());
    EXPECT_TRUE(report.details.back().find("Song b 2.wav") != std::string::npos) << report.details.back();
}

TEST_F(LogicExportMixesTest, theMasterGoesBesideTheStemsOrIntoADatedFolderOfItsOwn) {
    const auto stems = folder / "stems";
    fs::create_directories(stems);
    auto report = env.exportMaster(MasterSpec::standard(), folder.path(), "Song", stems);
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(report.folder, stems / "Master");
    EXPECT_TRUE(fs::exists(stems / "Master" / "Song.wav"));

    report = env.exportMaster(MasterSpec::standard(), folder / "parent", "Song", std::nullopt);
    ASSERT_TRUE(report.folder);
    EXPECT_EQ(report.folder->parent_path(), folder / "parent");
    EXPECT_TRUE(std::regex_match(report.folder->filename().string(), std::regex("Song master [0-9]{8}-[0-9]{6}")))
        << *report.folder;
    EXPECT_EQ(report.files, std::vector<fs::path>{*report.folder / "Song.wav"});
}

// --- Stems ------------------------------------------------------------------------------

class LogicExportStemsTest : public LogicExportHostTest {
protected:
    LogicExportStemsTest() {
        for (const char* name : {"Beat", "Lead Vox", "Double Vox", "Bass"}) logic.addTrack(name).regions(1);
        logic.install();
        env.stemExporter = [this](const StemExporter&, const LogicExportEnvironment::StemCall& request) {
            calls.push_back(request);
            std::string muted;
            for (const char* track : {"Beat", "Lead Vox", "Double Vox", "Bass"})
                if (logic.trackMuted(number(track))) muted += std::string(muted.empty() ? "" : ",") + track;
            mutedWhileExporting.push_back(muted);
            if (duringExport) duringExport();
            StemExportResult result;
            result.folder = folder / "stems";
            result.checks.push_back(StemCheck("Every track", true, "4 of 4"));
            StemFile file;
            file.fileName = "Beat.wav";
            file.bitDepth = 24;
            file.peakDb = -0.005;
            file.matchedTrack = "Beat";
            result.files.push_back(file);
            return result;
        };
        env.setMute = [this](int track, bool on, int32_t pid, TrackListSurface* surface) {
            if (!on && refusesOff.contains(track)) return false;
            return LogicCleanTracks::setMute(track, on, pid, surface);
        };
    }

    StemRequest request(StemMethod method, bool includeMuted) const {
        StemRequest r{.method = method,
                      .spec = DeliverySpec::mixEngineer(),
                      .bounce = {},
                      .master = MasterSpec::standard(),
                      .chosen = {},
                      .collectBounces = false,
                      .soloGroups = false,
                      .bounceScope = BounceScope::tracks,
                      .parent = folder.path()};
        r.spec.includeMuted = includeMuted;
        return r;
    }

    std::vector<LogicExportEnvironment::StemCall> calls;
    std::vector<std::string> mutedWhileExporting;
    std::function<void()> duringExport;
    std::set<int> refusesOff;
};

TEST_F(LogicExportStemsTest, mutedTracksAreExportedAndMutedAgainAfter) {
    logic.trackNamed("Lead Vox").muted();
    logic.trackNamed("Double Vox").muted();
    refusesOff = {number("Double Vox")};
    const auto report = env.exportStems(request(StemMethod::everyTrack, true));
    EXPECT_EQ(mutedWhileExporting, std::vector<std::string>{"Double Vox"});
    ASSERT_GE(report.details.size(), 2u);
    EXPECT_EQ(report.details.front(),
              "Warning — Muted and could not be unmuted, so Logic left them out: Double Vox — unmute them in Logic "
              "and export again.");
    EXPECT_EQ(report.details.back(), "Warning — Muted in the project, exported anyway: Lead Vox — muted again after.");
    EXPECT_TRUE(logic.trackMuted(number("Lead Vox")));
    EXPECT_EQ(report.summary, "1 exported and every check passed.");
    ASSERT_EQ(report.measured.size(), 1u);
    EXPECT_EQ(report.measured[0].note, "clips at -0.0 dBFS");
}

TEST_F(LogicExportStemsTest, escDuringTheExportStillMutesAgainAndTheRunStillStops) {
    logic.trackNamed("Lead Vox").muted();
    duringExport = [] { DriveStop::press(); };
    const auto report = env.exportStems(request(StemMethod::everyTrack, true));
    EXPECT_TRUE(logic.trackMuted(number("Lead Vox")));
    EXPECT_TRUE(DriveStop::isPressed());
    EXPECT_EQ(report.details.back(), "Warning — Muted in the project, exported anyway: Lead Vox — muted again after.");
}

TEST_F(LogicExportStemsTest, chosenNamesMustEachBeOneTrack) {
    logic.addTrack("Bass").regions(1);
    auto r = request(StemMethod::chosenTracks, false);
    r.chosen = {"Beat", "Bass"};
    EXPECT_EQ(env.exportStems(r).summary,
              "\"Bass\" is in Logic's track list 2 times, so its file could not be told apart. Rename one of them "
              "first.");
    r.chosen = {"Choir"};
    EXPECT_EQ(env.exportStems(r).summary, "\"Choir\" is not in Logic's track list.");
    EXPECT_TRUE(calls.empty());
}

TEST_F(LogicExportStemsTest, groupStemsNeedFolders) {
    const auto report = env.exportStems(request(StemMethod::groups, false));
    EXPECT_EQ(report.summary,
              "There are no folders to make group stems from. Turn on \u201Cmake the groups first\u201D, or group the "
              "tracks in Logic.");
    EXPECT_TRUE(calls.empty());
}

TEST_F(LogicExportStemsTest, chosenTracksInAShutFolderAreKeptFromAnExportOfEveryTrack) {
    logic.addStack("Vox", {"Harmony"}).open(false);
    logic.trackNamed("Harmony").regions(1);
    auto r = request(StemMethod::chosenTracks, false);
    r.chosen = {"Beat", "Harmony"};
    const auto report = env.exportStems(r);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_FALSE(report.details.empty());
    EXPECT_EQ(report.details.front(),
              "the chosen tracks are not all on screen together in Logic's track list (in a shut folder, or far "
              "apart) — so every track was exported and only the chosen kept.");
    EXPECT_EQ(calls[0].keepOnly, r.chosen);
    EXPECT_EQ(calls[0].menu, StemExporter::exportAllTracksPath());
}

TEST_F(LogicExportStemsTest, groupStemsHandTheTopLevelNamesToTheExporterAsGroups) {
    logic.addStack("Vox", {"Harmony"});
    logic.trackNamed("Harmony").regions(1);
    (void)env.exportStems(request(StemMethod::groups, false));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].groups, (std::vector<std::string>{"Beat", "Lead Vox", "Double Vox", "Bass", "Vox"}));
    EXPECT_EQ(calls[0].folders, std::vector<std::string>{"Vox"});
    EXPECT_FALSE(calls[0].keepOnly);
}

// Chosen tracks on screen are selected and exported through File › Export's
// item for the selection, when its number is theirs.
struct SelectionItemCase {
    std::string label;
    std::optional<std::string> item;            // File › Export's selection item, if any
    std::optional<std::string> fallbackReason;  // none: exported through the item
};

void PrintTo(const SelectionItemCase& c, std::ostream* out) { *out << c.label; }

class LogicExportChosenTest : public LogicExportStemsTest, public testing::WithParamInterface<SelectionItemCase> {};

TEST_P(LogicExportChosenTest, chosenTracksGoThroughTheSelectionItemOrFallBack) {
    const auto& c = GetParam();
    logic.trackNamed("Bass").muted();
    if (c.item) (void)logic.menus().addItem({"File", "Export"}, *c.item);
    std::set<int> selectedWhileExporting;
    duringExport = [&] {
        if (const auto header = TrackSelection::tracksHeader(logic.pid()))
            selectedWhileExporting = TrackSelection::selectedNumbers(*header);
    };
    auto r = request(StemMethod::chosenTracks, false);
    r.chosen = {"Bass", "Beat"};
    const auto report = env.exportStems(r);

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(selectedWhileExporting, (std::set<int>{number("Beat"), number("Bass")}));
    if (!c.fallbackReason) {
        EXPECT_EQ(calls[0].menu, (std::vector<std::string>{"File", "Export", *c.item}));
        EXPECT_EQ(calls[0].expected, r.chosen);
        EXPECT_EQ(calls[0].playing, std::vector<std::string>{"Beat"});
        EXPECT_TRUE(calls[0].folders.empty());
        EXPECT_FALSE(calls[0].keepOnly);
        EXPECT_EQ(report.details, std::vector<std::string>{"left out \u2014 muted: Bass"});
    } else {
        EXPECT_EQ(calls[0].menu, StemExporter::exportAllTracksPath());
        EXPECT_EQ(calls[0].expected, (std::vector<std::string>{"Beat", "Lead Vox", "Double Vox", "Bass"}));
        EXPECT_EQ(calls[0].keepOnly, r.chosen);
        ASSERT_FALSE(report.details.empty());
        EXPECT_EQ(report.details.front(),
                  *c.fallbackReason + " \u2014 so every track was exported and only the chosen kept.");
    }
    EXPECT_EQ(calls[0].leftOut, std::vector<std::string>{"left out \u2014 muted: Bass"});
}

INSTANTIATE_TEST_SUITE_P(
    Items, LogicExportChosenTest,
    testing::Values(SelectionItemCase{"item of the selection", "2 Tracks as Audio Files\u2026", std::nullopt},
                    SelectionItemCase{"item of another count", "3 Tracks as Audio Files\u2026",
                                      "Logic's File \u203A Export offers \"3 Tracks as Audio Files\u2026\": 3 selected, "
                                      "not 2"},
                    SelectionItemCase{"no item", std::nullopt,
                                      "Logic's File \u203A Export has no item for the selected tracks"}),
    [](const testing::TestParamInfo<SelectionItemCase>& info) {
        auto name = info.param.label;
        std::ranges::replace(name, ' ', '_');
        return name;
    });

TEST_F(LogicExportStemsTest, twoTracksOfOneNameAreNotSoloedThroughTheMaster) {
    logic.addTrack("Bass").regions(1);
    const auto report = env.exportStems(request(StemMethod::throughMaster, false));
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Two tracks share a name, so soloing them one at a time is not safe.");
}

// --- Stems soloed through the master ---------------------------------------------------

class LogicExportSoloTest : public LogicExportHostTest {
protected:
    LogicExportSoloTest() {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        // Quiet enough that a stem of each does not clip.
        logic.bounces().setSignal(logic.addTrack("Kick").regions(1), {.frequency = 110, .peak = 0.3});
        logic.bounces().setSignal(logic.addTrack("Bass").regions(1), {.frequency = 55, .peak = 0.3});
        logic.addTrack("Empty");
        (void)logic.masterBounce();
        logic.install();
    }
    ~LogicExportSoloTest() override { platform::resetPasteboard(); }

    StemRequest request() const {
        return StemRequest{.method = StemMethod::throughMaster,
                           .spec = DeliverySpec::mixEngineer(),
                           .bounce = {},
                           .master = MasterSpec::standard(),
                           .chosen = {},
                           .collectBounces = false,
                           .soloGroups = false,
                           .bounceScope = BounceScope::tracks,
                           .parent = folder / "out"};
    }
};

TEST_F(LogicExportSoloTest, eachTrackWithRegionsIsSoloedAndBouncedIntoADatedStemsFolder) {
    const auto report = env.exportStems(request());
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(report.summary, "Bounced 2 stem(s) through the whole mix, one solo at a time.");
    ASSERT_TRUE(report.folder);
    EXPECT_EQ(report.folder->parent_path(), folder / "out");
    EXPECT_TRUE(std::regex_match(report.folder->filename().string(), std::regex("Song stems [0-9]{8}-[0-9]{6}")))
        << *report.folder;
    EXPECT_TRUE(fs::exists(*report.folder / "Kick.wav"));
    EXPECT_TRUE(fs::exists(*report.folder / "Bass.wav"));
    ASSERT_EQ(report.measured.size(), 2u);
    EXPECT_FALSE(report.checks.empty());
    EXPECT_TRUE(report.files.empty());
    // Every solo is off again.
    for (const char* name : {"Kick", "Bass"}) EXPECT_TRUE(SoloBouncer::waitForSolo(false, name, logic.pid(), 0)) << name;
}

TEST_F(LogicExportSoloTest, theBouncersChecksAndLinesMakeTheReport) {
    std::vector<std::string> soloed;
    std::optional<int> rate{-1};
    SoloBouncer::Result scripted;
    env.soloBounce = [&](const std::vector<std::string>& names, const MasterSpec&, int32_t, const fs::path& into,
                         std::optional<int> projectRate) {
        soloed = names;
        rate = projectRate;
        std::ofstream(into / "notes.txt") << "not audio";
        return scripted;
    };
    // No checks and no failure: nothing to object to.
    auto report = env.exportStems(request());
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(soloed, (std::vector<std::string>{"Kick", "Bass"}));
    EXPECT_EQ(rate, std::nullopt);
    EXPECT_TRUE(report.measured.empty());

    scripted.checks = {StemCheck("Every stem was bounced", true, "2 of 2"),
                       StemCheck("All files the same length (aligned)", false, "lengths differ"),
                       StemCheck("Rate", false, "44.1 kHz", true)};
    scripted.details = {"given silence at the end to the longest stem's length: Bass.wav"};
    scripted.bounced = {"Kick", "Bass"};
    clock->advance(platform::Seconds(1));
    report = env.exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Bounced 2 stem(s) through the whole mix, one solo at a time.");
    EXPECT_EQ(report.details, (std::vector<std::string>{
                                  "All files the same length (aligned): lengths differ",
                                  "Warning \u2014 Rate: 44.1 kHz",
                                  "given silence at the end to the longest stem's length: Bass.wav",
                              }));
    EXPECT_EQ(report.checks, scripted.checks);

    scripted.failure = "\"Kick\" could not be soloed: its row is on screen 0 times.";
    clock->advance(platform::Seconds(1));
    EXPECT_EQ(env.exportStems(request()).summary, *scripted.failure);
}

TEST_F(LogicExportSoloTest, aStemsFolderThatCannotBeMadeBouncesNothing) {
    bool bounced = false;
    env.soloBounce = [&](auto&&...) {
        bounced = true;
        return SoloBouncer::Result{};
    };
    std::ofstream(folder / "out") << "a file where the folder would go";
    const auto report = env.exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Could not create the stems folder.");
    EXPECT_FALSE(bounced);
}

// --- The stems report ------------------------------------------------------------------

struct RowCase {
    std::string label;
    std::function<void(StemFile&)> change;
    std::string format;
    std::optional<std::string> note;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.label; }

class LogicStemsReportRows : public testing::TestWithParam<RowCase> {};

TEST_P(LogicStemsReportRows, eachFileIsMeasuredIntoARow) {
    StemExportResult result;
    result.checks.push_back(StemCheck("Every track", true, "1 of 1"));
    StemFile file;
    file.fileName = "Kick.wav";
    file.bitDepth = 24;
    file.peakDb = -6;
    file.matchedTrack = "Kick";
    GetParam().change(file);
    result.files.push_back(file);
    const auto report = LogicExportEnvironment::stemsReport(result, StemMethod::everyTrack, {});
    ASSERT_EQ(report.measured.size(), 1u);
    EXPECT_EQ(report.measured[0].format, GetParam().format);
    EXPECT_EQ(report.measured[0].note, GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogicStemsReportRows,
    testing::Values(RowCase{"plain", [](StemFile&) {}, "24-bit", std::nullopt},
                    RowCase{"unknown depth", [](StemFile& f) { f.bitDepth.reset(); }, "0-bit", std::nullopt},
                    RowCase{"clips just under full scale", [](StemFile& f) { f.peakDb = -0.005; }, "24-bit",
                            "clips at -0.0 dBFS"},
                    RowCase{"float over full scale", [](StemFile& f) {
                                f.isFloat = true;
                                f.bitDepth = 32;
                                f.peakDb = 1.5;
                            }, "32-bit float", std::nullopt},
                    RowCase{"noise floor", [](StemFile& f) { f.onlyFloorDb = -60.5; }, "24-bit",
                            "only a noise floor, about \u221261 dBFS"},
                    RowCase{"silent", [](StemFile& f) { f.silent = true; }, "24-bit", "nothing on it"},
                    RowCase{"no track", [](StemFile& f) { f.matchedTrack.reset(); }, "24-bit",
                            "no track of this name"}));

TEST(LogicStemsReport, summariesCountFilesWarningsAndFailedChecks) {
    StemExportResult result;
    result.files.resize(3);
    EXPECT_EQ(LogicExportEnvironment::stemsReport(result, StemMethod::groups, {}).summary,
              "3 group stem(s) exported \u2014 0 check(s) did not pass.");
    result.checks = {StemCheck("Length", true, "ok"), StemCheck("Rate", false, "44.1 kHz", true)};
    auto report = LogicExportEnvironment::stemsReport(result, StemMethod::everyTrack, {"left out \u2014 muted: Pad"});
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.summary, "3 exported, 1 warning.");
    EXPECT_EQ(report.details,
              (std::vector<std::string>{"Warning \u2014 Rate: 44.1 kHz", "left out \u2014 muted: Pad"}));
    result.checks.push_back(StemCheck("Clipping", false, "Kick.wav"));
    report = LogicExportEnvironment::stemsReport(result, StemMethod::everyTrack, {});
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "3 stem(s) exported \u2014 1 check(s) did not pass.");
    EXPECT_EQ(report.details.front(), "Clipping: Kick.wav");
}

}  // namespace
}  // namespace tavrel
