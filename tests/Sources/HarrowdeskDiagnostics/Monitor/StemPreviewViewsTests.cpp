#include "Sources/HarrowdeskDiagnostics/Monitor/StemPreviewViews.h"

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioTestFiles.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Monitor/ScriptedStemFiles.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Listen/PlayerParts.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/StemPreviewModel.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/StemRows.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrel;
using namespace tavrel::app;
using namespace tavrel::platform;
using namespace tavrel::test;
namespace R = StemRowLayout;

namespace {

PreviewStem::Stem stem(std::string file, double seconds, std::optional<int> bits = 24, bool isFloat = false,
                       double rate = 48000) {
    PreviewStem::Stem s;
    s.url = "/stems/Song/" + file;
    s.fileName = file;
    s.trackName = PreviewStem::trackName(file);
    s.seconds = seconds;
    s.sampleRate = rate;
    s.channels = 2;
    s.bitDepth = bits;
    s.isFloat = isFloat;
    return s;
}

std::vector<float> envelope(int n, double phase) {
    std::vector<float> peaks;
    for (int i = 0; i < n; ++i)
        peaks.push_back(static_cast<float>(std::pow(std::fabs(std::sin(i * 0.09 + phase) * std::sin(i * 0.013)), 1.5)));
    return peaks;
}

struct StemViewsTest : test::AppStateTest {
    ScopedManualClock clock;
    test::TempDir dir;
    std::shared_ptr<ScriptedStemFiles> files = std::make_shared<ScriptedStemFiles>();
    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();
    std::optional<StemPreviewModel> model;

    void SetUp() override {
        test::AppStateTest::SetUp();
        MainScheduler::resetForTests();
        MainQueue::resetForTests();
        DeliveryNotes::setFolder(dir / "notes");
        setStemFiles(files);
        setAudioOutput(output);
        R::resetKindColourCacheForTests();
        model.emplace();
    }
    void TearDown() override {
        model->stop();
        StemPreviewModel::finishPeakReadingForTests();
        model.reset();
        resetStemFiles();
        resetAudioOutput();
        MainScheduler::resetForTests();
        MainQueue::resetForTests();
        test::AppStateTest::TearDown();
    }
    std::filesystem::path folder(const std::string& name, std::vector<std::pair<std::string, double>> stems) {
        const auto path = dir / name;
        std::filesystem::create_directories(path);
        for (const auto& [file, seconds] : stems) {
            const auto frames = static_cast<int64_t>(seconds * 1000);
            writeSpikes(path / file, floatWav(1, 1000), frames, {{frames / 2, 0, 0.5f}});
        }
        return path;
    }
    static void settle() {
        StemPreviewModel::finishPeakReadingForTests();
        MainQueue::drain();
        QApplication::processEvents();
    }
    void stageFour() {
        StemFolderContents contents;
        contents.folder = "/stems/Song";
        contents.stems = {stem("Kick.wav", 200), stem("Bass_01.wav", 200), stem("Lead Vox.wav", 100),
                          stem("Texture.wav", 150)};
        contents.blankStems = {"Shaker.wav"};
        contents.folderMixes = {"Drums.wav"};
        std::map<std::string, std::vector<float>> peaks;
        for (std::size_t i = 0; i < contents.stems.size(); ++i)
            peaks[contents.stems[i].url.native()] = envelope(480, static_cast<double>(i));
        model->stage(contents, peaks, {3}, {}, 120);
    }
};

}  // namespace

TEST(StemRowLayoutTest, WaveformBarsFollowTheSquareRootAndNeverVanish) {
    const auto bars = R::waveformBars({0, 0.25f, 1, 2, -1, NAN}, QRectF(0, 0, 120, 40));
    const std::vector<QRectF> expected{{0, 19.5, 14, 1},  {20, 10, 14, 20}, {40, 0, 14, 40},
                                       {60, 0, 14, 40},   {80, 19.5, 14, 1}, {100, 19.5, 14, 1}};
    ASSERT_EQ(bars.size(), expected.size());
    for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i], expected[i]) << i;
    EXPECT_TRUE(R::waveformBars({}, QRectF(0, 0, 100, 40)).empty());
    EXPECT_DOUBLE_EQ(R::waveformBars({0.5f}, QRectF(0, 0, 1, 40)).front().width(), 1);
}

TEST(StemRowLayoutTest, SpanPlayedPartTailAndSeek) {
    struct Case {
        double span, progress, width, spanWidth, played;
        bool tail;
    };
    for (const auto& c : std::vector<Case>{{0.5, 0.75, 400, 200, 200, true},
                                           {0.5, 0.25, 400, 200, 100, true},
                                           {0.5, 0, 400, 200, 0, true},
                                           {1, 0.5, 400, 400, 200, false},
                                           {399.0 / 400, 1, 400, 399, 399, false},
                                           {1.5, -1, 400, 400, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.span << " " << c.progress);
        const double sw = R::spanWidth(c.span, c.width);
        EXPECT_DOUBLE_EQ(sw, c.spanWidth);
        EXPECT_DOUBLE_EQ(R::playedWidth(c.progress, c.width, sw), c.played);
        EXPECT_EQ(R::showsTail(c.width, sw), c.tail);
    }
    EXPECT_DOUBLE_EQ(R::seekFraction(100, 400), 0.25);
    EXPECT_DOUBLE_EQ(R::seekFraction(0.25, 0.5), 0.25);
}

TEST(StemRowLayoutTest, PeakReadingsAndSquareInk) {
    using K = R::PeakKind;
    struct Case {
        std::optional<double> db;
        bool isFloat;
        R::PeakReading reading;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, false, {K::none, QStringLiteral("\u2013")}},
                                           {-0.005, false, {K::clips, "clips"}},
                                           {-0.01, false, {K::clips, "clips"}},
                                           {-0.005, true, {K::number, "-0.0"}},
                                           {-70, false, {K::number, "-70.0"}},
                                           {-70.01, false, {K::silent, "silent"}},
                                           {-12.34, false, {K::number, "-12.3"}}}) {
        SCOPED_TRACE(c.db.value_or(999));
        EXPECT_EQ(R::peakReading(c.db, c.isFloat), c.reading);
    }
    EXPECT_EQ(R::squareInk(0x7CC8FF), 0x0B0B0Bu);
    EXPECT_EQ(R::squareInk(AccentTheme::readableOnWhite(0x7CC8FF)), 0x0B0B0Bu);
    EXPECT_EQ(R::squareInk(0x1A1A6A), 0xFFFFFFu);
}

TEST_F(StemViewsTest, KindColoursComeFromTheNameAndAreKeptPerName) {
    EXPECT_TRUE(R::stemKindColour("Kick").has_value());
    EXPECT_EQ(R::stemKindColour("Qzxv"), std::nullopt);
}

TEST_F(StemViewsTest, FactsNotesAndRowHeights) {
    StemFolderContents contents;
    contents.folder = "/stems/Song";
    for (int i = 0; i < 12; ++i) contents.stems.push_back(stem(i == 0 ? "Kick.WAV" : "Other.wav", 10));
    EXPECT_EQ(StemPreviewBody::formatFacts(contents), QStringLiteral("12 stems  \u00B7  wav 24-bit  \u00B7  48 kHz"));
    contents.stems.resize(1);
    contents.stems[0].sampleRate = 44100;
    EXPECT_EQ(StemPreviewBody::formatFacts(contents), QStringLiteral("1 stem  \u00B7  wav 24-bit  \u00B7  44.1 kHz"));
    contents.stems[0] = stem("Kick.aif", 10, std::nullopt, true, 96000);
    EXPECT_EQ(StemPreviewBody::formatFacts(contents), QStringLiteral("1 stem  \u00B7  aif 32-bit float  \u00B7  96 kHz"));
    contents.stems[0] = stem("KICK", 10, std::nullopt, false, 88200);
    EXPECT_EQ(StemPreviewBody::formatFacts(contents), QStringLiteral("1 stem  \u00B7  kick  \u00B7  88.2 kHz"));
    EXPECT_EQ(StemPreviewBody::formatFacts(std::nullopt), "");

    EXPECT_EQ(StemPreviewBody::blankNote(contents), std::nullopt);
    contents.blankStems = {"Kick.wav"};
    EXPECT_EQ(StemPreviewBody::blankNote(contents), "1 blank stem left out: Kick.");
    contents.blankStems = {"Kick.wav", "Snare_02.wav"};
    EXPECT_EQ(StemPreviewBody::blankNote(contents), "2 blank stems left out: Kick, Snare.");
    contents.folderMixes = {"Drums.wav"};
    EXPECT_EQ(StemPreviewBody::folderMixNote(contents),
              QStringLiteral("1 folder mix kept apart in \u201C_folder mixes (do not import)\u201D, not played."));
    EXPECT_EQ(StemPreviewBody::rowHeight(4), 64);
    EXPECT_EQ(StemPreviewBody::rowHeight(5), 58);
}

TEST_F(StemViewsTest, AClickInAStripSeeksToItsFraction) {
    WaveformStrip strip;
    strip.resize(400, 40);
    strip.setValues({envelope(100, 0), 0.5, 0, true, "Song\u00B70", std::nullopt});
    std::optional<double> sought;
    strip.seek = [&](double f) { sought = f; };
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    EXPECT_EQ(sought, 0.25);
}

TEST_F(StemViewsTest, ScreenshotTestStripLightsItsSpanAndMarksWhereTheStemEnded) {
    WaveformStrip strip;
    strip.resize(400, 40);
    strip.setValues({std::vector<float>(100, 1.0f), 0.5, 0.75, true, "Song\u00B70", 0xFF0000});
    auto picture = test::grab(strip);
    test::keepPicture(picture, "stem-strip-half-long");
    EXPECT_TRUE(test::near(test::colourAt(picture, 190, 20), QColor(255, 0, 0, 230), 30));
    EXPECT_FALSE(test::contains(picture.copy(QRect(420, 0, 380, 80)), QColor(255, 0, 0), 60));  // nothing past 200
    strip.setValues({std::vector<float>(100, 1.0f), 0.5, 0.25, true, "Song\u00B70", 0xFF0000});
    picture = test::grab(strip);
    EXPECT_NE(test::colourAt(picture, 90, 20), test::colourAt(picture, 110, 20));  // lit to 100 only
}

TEST_F(StemViewsTest, ScreenshotTestPanelShowsStagedStems) {
    stageFour();
    StemPreviewPanel panel(*model);
    panel.show();
    settle();
    auto& body = panel.body();
    ASSERT_EQ(body.rows().size(), 4u);
    EXPECT_EQ(body.rows()[0]->height(), 64);
    EXPECT_EQ(body.factsText(), QStringLiteral("4 stems  \u00B7  wav 24-bit  \u00B7  48 kHz"));
    EXPECT_EQ(panel.folderName(), "Song");
    EXPECT_TRUE(body.clearButton()->isVisible());  // one stem starts muted
    EXPECT_EQ(body.notesText(), QStringLiteral("1 blank stem left out: Shaker.\n1 folder mix kept apart in "
                                               "\u201C_folder mixes (do not import)\u201D, not played."));
    // Staged contents count as loaded; playing them does nothing.
    EXPECT_TRUE(body.playCircle().isEnabled());
    const auto picture = test::grab(panel);
    test::keepPicture(picture, "stem-preview-panel");
    EXPECT_FALSE(test::isBlank(picture));

    useAppearance(AppAppearance::Case::light);
    test::keepPicture(test::grab(panel), "stem-preview-panel-light");
}

TEST_F(StemViewsTest, ScreenshotTestNothingLoaded) {
    StemPreviewPanel panel(*model);
    panel.show();
    settle();
    EXPECT_EQ(panel.folderName(), "");
    EXPECT_FALSE(panel.finderButton().isEnabled());
    EXPECT_FALSE(panel.body().playCircle().isEnabled());
    EXPECT_EQ(panel.body().card().seed(), "listen");
    EXPECT_EQ(panel.body().clock().positionText() + " " + panel.body().clock().durationText(), "0:00.0 / 0:00");
    test::keepPicture(test::grab(panel), "stem-preview-empty");
}

TEST_F(StemViewsTest, TransportPlaysPausesGoesBackAndClearsSoloAndMute) {
    model->load(folder("Five", {{"Kick.wav", 4}, {"Snare.wav", 4}, {"Bass.wav", 3}, {"Lead.wav", 4}, {"Pad.wav", 2}}));
    StemPreviewBody body(*model, true);
    body.resize(800, 520);
    body.show();
    settle();
    ASSERT_EQ(body.rows().size(), 5u);
    EXPECT_EQ(body.rows()[0]->height(), 58);
    EXPECT_FALSE(body.clearButton()->isVisible());
    QTest::mouseClick(&body.rows()[1]->muteSquare(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->muted(), std::set<int>{1});
    EXPECT_TRUE(body.clearButton()->isVisible());
    QTest::mouseClick(&body.rows()[2]->soloSquare(), Qt::LeftButton);
    QTest::mouseClick(body.clearButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->muted().empty());
    EXPECT_TRUE(model->soloed().empty());
    EXPECT_FALSE(body.clearButton()->isVisible());

    // Back to the start while stopped moves only the position.
    model->seek(2);
    QTest::mouseClick(&body.backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->position(), 0);
    EXPECT_FALSE(model->isPlaying());

    // The space bar plays and pauses.
    QTest::keyClick(&body, Qt::Key_Space);
    EXPECT_TRUE(model->isPlaying()) << model->problem().value_or("") << " mixer " << (model->mixer() != nullptr) << " pos " << model->position();
    settle();
    EXPECT_TRUE(body.playCircle().playing());
    test::keepPicture(test::grab(body), "stem-preview-playing");
    QTest::keyClick(&body, Qt::Key_Space);
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(StemViewsTest, AProblemShowsAboveTheCardAndDisablesPlay) {
    stageFour();
    StemPreviewBody body(*model, true);
    body.resize(800, 520);
    body.show();
    settle();
    EXPECT_EQ(body.problemLine(), nullptr);
    // A folder whose stems cannot be opened names the problem.
    const auto path = folder("Broken", {{"Kick.wav", 1}});
    files->failOpen(path / "Kick.wav");
    model->load(path);
    settle();
    ASSERT_TRUE(model->problem());
    EXPECT_NE(body.problemLine(), nullptr);
    EXPECT_FALSE(body.playCircle().isEnabled());
    EXPECT_FALSE(body.backButton().isEnabled());
    QTest::keyClick(&body, Qt::Key_Space);
    EXPECT_FALSE(model->isPlaying());
    test::keepPicture(test::grab(body), "stem-preview-problem");
}

TEST_F(StemViewsTest, ClosingTheSheetWhilePlayingStopsIt) {
    const auto path = folder("Song", {{"Kick.wav", 3}});
    StemPreviewSheet sheet(path);
    sheet.show();
    settle();
    ASSERT_TRUE(sheet.preview().contents());
    sheet.preview().play(0);
    ASSERT_TRUE(sheet.preview().isPlaying());
    QTest::mouseClick(&sheet.panel().doneButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.preview().isPlaying());
    EXPECT_EQ(sheet.preview().mixer(), nullptr);
}

TEST_F(StemViewsTest, ChangeAsksForAFolderFromBesideTheLoadedOne) {
    const auto first = folder("First", {{"Kick.wav", 2}});
    const auto second = folder("Second", {{"Bass.wav", 2}});
    model->load(first);
    StemPreviewPanel panel(*model);
    std::optional<StemPreviewPanel::FolderRequest> asked;
    std::optional<std::filesystem::path> answer;
    StemPreviewPanel::setFolderChooser([&](const StemPreviewPanel::FolderRequest& request) {
        asked = request;
        return answer;
    });
    QTest::mouseClick(&panel.changeButton(), Qt::LeftButton);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->prompt, "Preview");
    EXPECT_EQ(asked->message, "A folder of stems. Nothing is changed.");
    EXPECT_EQ(asked->startingFolder, dir.path());
    EXPECT_EQ(model->contents()->folder, first);  // cancelled
    answer = second;
    panel.chooseFolder();
    settle();
    EXPECT_EQ(panel.folderName(), "Second");
    StemPreviewPanel::setFolderChooser(nullptr);
}
