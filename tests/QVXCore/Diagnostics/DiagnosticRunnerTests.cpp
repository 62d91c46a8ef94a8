#include "QVXCore/Diagnostics/DiagnosticRunner.h"

#include "QVXCore/Accessibility/OCRService.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/WindowServer/WindowServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tavrel {
namespace {

using namespace platform;

constexpr const char* guessNote =
    "The project bundle was guessed by modification time and is NOT confirmed to be the project Logic has open. "
    "Every figure in path [A], including the track count, may belong to a different project. ";

// SimulatedLogic with 48 tracks, 12 rows shown; the run's permissions,
// project and bundle are the test's own.
class DiagnosticRunnerTest : public ::testing::Test {
protected:
    DiagnosticRunnerTest() {
        setWindowServer(windows);
        setEventPoster(events);
        windows->setPermission(true);
        PermissionService::setAccessibilityOverride(true);
    }
    ~DiagnosticRunnerTest() override {
        logic.quit();
        PermissionService::resetForTests();
        resetEventPoster();
        resetWindowServer();
    }

    void start(int tracks = 48) {
        for (int i = 1; i <= tracks; ++i) logic.addTrack("Track name " + std::to_string(i));
        logic.setVisibleRows(12);
        logic.install();
    }

    DiagnosticRunner runner(PermissionState accessibility, bool logicRunning,
                            std::optional<LocatedProject::Source> source = LocatedProject::Source::windowTitleMatch) {
        auto probes = DiagnosticRunner::Probes::system();
        PermissionSnapshot snapshot;
        snapshot.accessibility = accessibility;
        snapshot.screenRecording = PermissionState::granted;
        if (logicRunning) {
            snapshot.logicRunning = true;
            snapshot.logicPID = logic.pid();
        }
        probes.snapshot = [snapshot] { return snapshot; };
        probes.locate = [source](auto, auto, auto) -> std::optional<LocatedProject> {
            if (!source) return std::nullopt;
            return LocatedProject{"/music/Song.logicx", *source};
        };
        probes.readBundle = [](const std::filesystem::path&, const Redactor&)
            -> std::expected<ProjectBundleInfo, ProjectBundleError> {
            ProjectBundleInfo info;
            info.bundlePath = "<PATH:00000000.logicx>";
            info.numberOfTracks = 48;
            return info;
        };
        return DiagnosticRunner(std::move(probes));
    }

    static bool noAccessibilityResults(const DiagnosticReport& r) {
        return !r.axApplicationProbe && !r.axTree && !r.axRoleHistogram && !r.anchorProbe && !r.scrollProbe &&
               !r.scrollTraversal;
    }

    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    std::shared_ptr<MemoryWindowServer> windows = std::make_shared<MemoryWindowServer>();
    std::shared_ptr<RecordingEventPoster> events = std::make_shared<RecordingEventPoster>();
    SimulatedLogic logic{*ax, *windows, *events};
};

TEST_F(DiagnosticRunnerTest, AccessibilityDecidesWhetherAnyProbeRuns) {
    start();
    struct Case {
        PermissionState accessibility;
        bool running;
        const char* axError;
    };
    for (const auto& c : {Case{PermissionState::denied, true,
                               "Accessibility permission not granted. Visible track names cannot be read."},
                          Case{PermissionState::grantedNeedsRelaunch, true,
                               "Accessibility permission not granted. Visible track names cannot be read."},
                          Case{PermissionState::granted, false, "Logic Pro is not running."}}) {
        const auto report = runner(c.accessibility, c.running).run({});
        EXPECT_EQ(report.axError, c.axError);
        EXPECT_TRUE(noAccessibilityResults(report));
        EXPECT_TRUE(report.notes.empty()) << "no coverage without an anchor probe";
        EXPECT_FALSE(report.captureError) << "capture not asked for";
        EXPECT_EQ(report.projectBundle->numberOfTracks, 48);
    }
}

TEST_F(DiagnosticRunnerTest, GuessedBundleSaysWhyItIsAGuess) {
    start();
    struct Case {
        PermissionState accessibility;
        const char* ending;
    };
    for (const auto& c : {Case{PermissionState::granted,
                               "Logic's window title did not match any .logicx in the searched folders."},
                          Case{PermissionState::denied, "Grant Accessibility so the window title can confirm the project."}}) {
        const auto report = runner(c.accessibility, true, LocatedProject::Source::mostRecentlyModified).run({});
        EXPECT_EQ(report.projectBundleSource,
                  "Most recently modified .logicx in the default folders \u2014 A GUESS, NOT CONFIRMED");
        ASSERT_FALSE(report.notes.empty());
        EXPECT_EQ(report.notes.front(), std::string(guessNote) + c.ending);
        if (c.accessibility == PermissionState::granted) {
            EXPECT_EQ(report.notes.back(), "12 track row(s) are visible. Total track count is not available from a "
                                           "confirmed source, so coverage cannot be stated.");
        }
    }
    const auto none = runner(PermissionState::denied, false, std::nullopt).run({});
    EXPECT_EQ(none.projectBundleError, "No .logicx project found.");
    EXPECT_FALSE(none.projectBundleSource);
}

TEST_F(DiagnosticRunnerTest, ConfirmedBundleGivesCoverageLast) {
    start();
    const auto report = runner(PermissionState::granted, true).run({});
    ASSERT_TRUE(report.anchorProbe);
    EXPECT_EQ(report.anchorProbe->acceptedStrategy, "tracksHeaderDescription");
    ASSERT_TRUE(report.scrollProbe);
    EXPECT_TRUE(report.scrollProbe->verticalScrollBar);
    EXPECT_FALSE(report.scrollTraversal) << "no whole-list scroll unless asked";
    ASSERT_FALSE(report.notes.empty());
    EXPECT_EQ(report.notes.back(), "Visible-track coverage: 12 of 48 tracks (25%).");
    EXPECT_EQ(report.projectBundleSource, "Matched against Logic's window title (confirmed)");
    // Nothing the user named reaches the report.
    EXPECT_EQ(report.jsonData().value().find("Track name"), std::string::npos);
    EXPECT_EQ(report.markdown().find("Track name"), std::string::npos);

    const auto other = runner(PermissionState::granted, true).run({});
    EXPECT_NE(other.redactionSaltFingerprint, report.redactionSaltFingerprint);
    EXPECT_EQ(other.redactionSaltFingerprint.size(), 8u);
}

TEST_F(DiagnosticRunnerTest, WholeListTraversalReadsEveryTrackAndPutsTheListBack) {
    start(30);
    logic.addStack("Drums", {"Snare", "Hat"});
    DiagnosticRunner::Options options;
    options.scrollWholeList = true;
    options.expandFolders = true;
    const auto report = runner(PermissionState::granted, true).run(options);
    ASSERT_TRUE(report.scrollTraversal);
    const auto& t = *report.scrollTraversal;
    EXPECT_TRUE(t.attempted);
    EXPECT_EQ(t.tracks.size(), 33u) << "30 tracks, the stack and its two members";
    EXPECT_TRUE(t.scrollRestored);
    ASSERT_EQ(t.folderActions.size(), 1u);
    EXPECT_TRUE(t.folderActions[0].expanded);
    EXPECT_TRUE(t.folderActions[0].restored);
    EXPECT_TRUE(t.allFoldersRestored);
    EXPECT_EQ(report.notes.back(), "Visible-track coverage: 12 of 48 tracks (25%).");
}

TEST_F(DiagnosticRunnerTest, TraversalThatLeftThingsChangedSaysSo) {
    start();
    auto probes = DiagnosticRunner::Probes::system();
    PermissionSnapshot snapshot;
    snapshot.accessibility = PermissionState::granted;
    snapshot.logicPID = logic.pid();
    probes.snapshot = [snapshot] { return snapshot; };
    probes.locate = [](auto, auto, auto) { return std::optional<LocatedProject>(); };
    probes.traverse = [](auto, auto, bool accepted, const Redactor&, const ScrollTraversal::Options& o) {
        EXPECT_TRUE(accepted);
        EXPECT_EQ(o.maxSteps, 40);
        ScrollTraversalResult r;
        r.attempted = true;
        r.folderActions = {{1, 0, true, false, {}}, {2, 0, true, false, {}}, {3, 0, true, true, {}}};
        r.allFoldersRestored = false;
        r.scrollRestored = false;
        return r;
    };
    DiagnosticRunner::Options options;
    options.namingTemplate = NamingTemplate::allCases().front();  // runs the traversal by itself
    const auto report = DiagnosticRunner(probes).run(options);
    const std::vector<std::string> tail(report.notes.end() - 3, report.notes.end() - 1);
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "2 folder(s) were opened to read their contents and could NOT be closed again. Collapse them "
                        "yourself in Logic. No project content was changed.",
                        "The track list's scroll position could NOT be restored. Scroll it back yourself; nothing "
                        "else was changed."}));
}

TEST_F(DiagnosticRunnerTest, CaptureStageFollowsScreenRecording) {
    start();
    auto probes = DiagnosticRunner::Probes::system();
    probes.locate = [](auto, auto, auto) { return std::optional<LocatedProject>(); };
    probes.recognizeText = [](const WindowImage& image, const Redactor&) {
        OCRResult r;
        r.imageWidth = image.width;
        return r;
    };
    struct Case {
        PermissionState screen;
        bool running;
        std::optional<std::string> error;
    };
    for (const auto& c : {Case{PermissionState::grantedNeedsRelaunch, true,
                               "Screen Recording was granted but has not taken effect in this process. Relaunch the app."},
                          Case{PermissionState::unknown, true, "Screen Recording permission not granted."},
                          Case{PermissionState::granted, false, "Logic Pro is not running."},
                          Case{PermissionState::granted, true, std::nullopt}}) {
        PermissionSnapshot snapshot;
        snapshot.screenRecording = c.screen;
        if (c.running) snapshot.logicPID = logic.pid();
        probes.snapshot = [snapshot] { return snapshot; };
        DiagnosticRunner::Options options;
        options.includeWindowCapture = true;
        const auto report = DiagnosticRunner(probes).run(options);
        EXPECT_EQ(report.captureError, c.error);
        EXPECT_EQ(report.ocr.has_value(), !c.error);
        if (!c.error) {
            EXPECT_EQ(report.captureWindowFrame->size(), 4u);
            EXPECT_TRUE(report.captureScaleFactor);
            EXPECT_EQ(report.notes.back(), "A single Logic window frame was captured for OCR and then discarded. It "
                                           "is not stored and not included in this report.");
        }
    }
}

// A committed picture of a track name, read back by the real recogniser.
WindowImage picture(const std::string& name) {
    std::ifstream in(std::string(TAVREL_SOURCE_DIR) + "/tests/QVXCore/Diagnostics/Pictures/" + name,
                     std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), {});
    WindowImage image;
    image.width = width;
    image.height = height;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) image.rgba.insert(image.rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return image;
}

TEST(TesseractOCR, ReadsATrackNameAndRedactsIt) {
    const auto image = picture("leadvox.ppm");
    ASSERT_EQ(image.rgba.size(), 180u * 66u * 4u);
    const Redactor plain("00112233445566778899aabbccddeeff", false);
    TesseractOCR ocr;
    const auto result = ocr.recognize(image, plain, DiagnosticRunner::recognitionLanguages(),
                                      OCRService::standardCustomWords(), 0);
    ASSERT_FALSE(result.error) << *result.error;
    ASSERT_EQ(result.observations.size(), 1u);
    const auto& seen = result.observations[0];
    EXPECT_EQ(seen.text, plain.redactName("Lead Vox"));
    EXPECT_EQ(seen.characterCount, 8);
    EXPECT_EQ(seen.charClasses, "Aa_");
    EXPECT_GE(seen.confidence, 0.5);
    EXPECT_EQ(result.languages, (std::vector<std::string>{"en-US", "zh-Hans"}));
    EXPECT_EQ(TesseractOCR::tesseractLanguage("zh-Hans"), "chi_sim");
    EXPECT_EQ(TesseractOCR::tesseractLanguage("en-US"), "eng");
}

}  // namespace
}  // namespace tavrel
