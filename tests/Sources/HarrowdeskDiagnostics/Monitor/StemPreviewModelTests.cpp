#include "Sources/HarrowdeskDiagnostics/Monitor/StemPreviewModel.h"

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioTestFiles.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Monitor/ScriptedStemFiles.h"
#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

using namespace tavrel;
using namespace tavrel::app;
using namespace tavrel::platform;
using namespace tavrel::test;

namespace {

struct PreviewFixture : ::testing::Test {
    ScopedManualClock clock;
    TempDir dir;
    std::shared_ptr<ScriptedStemFiles> files = std::make_shared<ScriptedStemFiles>();
    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();
    std::optional<StemPreviewModel> model;

    PreviewFixture() {
        MainScheduler::resetForTests();
        MainQueue::resetForTests();
        DeliveryNotes::setFolder(dir / "notes");
        setStemFiles(files);
        setAudioOutput(output);
        model.emplace();
    }
    ~PreviewFixture() override {
        model->stop();
        StemPreviewModel::finishPeakReadingForTests();
        model.reset();
        resetStemFiles();
        resetAudioOutput();
        MainScheduler::resetForTests();
        MainQueue::resetForTests();
    }
    // A folder of mono stems at 1 kHz, with a spike of `peak` in each.
    std::filesystem::path folder(const std::string& name, std::vector<std::pair<std::string, double>> stems,
                                 float peak = 0.5f) {
        const auto path = dir / name;
        std::filesystem::create_directories(path);
        for (const auto& [file, seconds] : stems) {
            const auto frames = static_cast<int64_t>(seconds * 1000);
            writeSpikes(path / file, floatWav(1, 1000), frames, {{frames / 2, 0, peak}});
        }
        return path;
    }
    void settle() {
        StemPreviewModel::finishPeakReadingForTests();
        MainQueue::drain();
    }
    void advance(double seconds) {
        clock->advance(Seconds(seconds));
        MainScheduler::runDue();
        MainQueue::drain();
    }
};

}  // namespace

TEST_F(PreviewFixture, TogglePlayNearTheEndStartsAgainAndATickAtTheEndPauses) {
    model->load(folder("A", {{"Kick.wav", 2}, {"Bass.wav", 1}}));
    ASSERT_TRUE(model->mixer());
    struct Case {
        double position;
        double startsAt;
    };
    for (const Case& c : {Case{1.95, 0}, Case{2.5, 0}, Case{1.94, 1.94}}) {
        model->pause();
        model->setPosition(c.position);
        model->togglePlay();
        EXPECT_TRUE(model->isPlaying());
        EXPECT_NEAR(model->position(), c.startsAt, 1e-12) << c.position;
        EXPECT_NEAR(model->mixer()->startSeconds(), c.startsAt, 1e-12);
    }
    model->togglePlay();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->hasTimer());

    // The engine's position stays at the start until it renders: a tick just
    // within the margin ends playback at exactly the duration; one outside it plays on.
    model->play(1.98);
    model->tick();
    EXPECT_TRUE(model->isPlaying());
    model->play(1.995);
    ASSERT_TRUE(model->hasTimer());
    advance(StemPreviewModel::tickInterval);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->position(), 2.0);
    EXPECT_FALSE(model->hasTimer());
}

TEST_F(PreviewFixture, SeekingIsClampedToTheFolderAndRestartsWhilePlaying) {
    model->seekFraction(0.5);
    EXPECT_EQ(model->position(), 0);  // nothing loaded
    model->load(folder("Long", {{"Pad.wav", 200}}));
    model->seekFraction(0.5);
    EXPECT_EQ(model->position(), 100);
    model->seek(-3);
    EXPECT_EQ(model->position(), 0);
    model->seek(250);
    EXPECT_EQ(model->position(), 200);
    EXPECT_EQ(model->progress(), 1);
    model->play(10);
    model->seek(42);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->mixer()->startSeconds(), 42);
}

TEST_F(PreviewFixture, SoloAndMuteFollowTheTableAndReachTheMixer) {
    model->load(folder("Four", {{"A.wav", 1}, {"B.wav", 1}, {"C.wav", 1}, {"D.wav", 1}}));
    auto audible = [&] {
        std::vector<bool> out;
        for (int lane = 0; lane < 4; ++lane) out.push_back(model->isAudible(lane));
        return out;
    };
    auto volumes = [&] {
        std::vector<float> out;
        for (const auto& player : model->mixer()->players()) out.push_back(model->mixer()->submix().volume(*player));
        return out;
    };
    model->toggleSolo(2);
    EXPECT_EQ(audible(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(volumes(), (std::vector<float>{0, 0, 1, 0}));
    model->toggleMute(2);
    EXPECT_EQ(audible(), (std::vector<bool>{false, false, false, false}));
    model->toggleSolo(2);
    EXPECT_EQ(audible(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(volumes(), (std::vector<float>{1, 1, 0, 1}));
    EXPECT_FALSE(model->isAudible(-1));
    EXPECT_FALSE(model->isAudible(4));
}

TEST_F(PreviewFixture, PeaksComeFromTheManifestElseTheEnvelope) {
    const auto path = folder("Peaks", {{"Kick.wav", 1}, {"Snare.wav", 1}, {"Hat.wav", 1}, {"Song rough mix.wav", 1}});
    std::ofstream(path / "_manifest.json") << R"({"files":[{"file":"Kick.wav","peakDb":-0.3}]})";
    model->setPeakReader([](const std::filesystem::path& file, int buckets) {
        EXPECT_EQ(buckets, 480);
        const auto name = file.filename().string();
        if (name == "Snare.wav") return std::vector<float>(480, 0.0f);
        if (name == "Hat.wav") return std::vector<float>{};
        return std::vector<float>{0.25f, 0.5f};
    });
    model->load(path);
    EXPECT_EQ(model->muted(), std::set<int>{3});
    settle();
    const auto& stems = model->contents()->stems;
    ASSERT_EQ(stems.size(), 4u);
    EXPECT_EQ(model->peakDb(stems[1]), -0.3);  // Kick, from the manifest
    EXPECT_FALSE(model->measuredPeakDb().contains(stems[1].url.string()));
    EXPECT_EQ(model->peakDb(stems[2]), -200);  // Snare: all zero
    EXPECT_EQ(model->peakDb(stems[0]), std::nullopt);  // Hat: no envelope
    EXPECT_NEAR(*model->peakDb(stems[3]), -6.0206, 1e-4);
    EXPECT_EQ(model->peaks().size(), 4u);
}

TEST_F(PreviewFixture, ANewLoadEndsTheOlderEnvelopeReadingAndStoresNoneOfIt) {
    const auto a = folder("A", {{"A1.wav", 1}, {"A2.wav", 1}, {"A3.wav", 1}});
    const auto b = folder("B", {{"B1.wav", 1}});
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    std::atomic<int> readsOfA{0};
    model->setPeakReader([&](const std::filesystem::path& file, int) {
        if (file.parent_path() == a && readsOfA.fetch_add(1) == 0) {
            entered.set_value();
            released.wait();
        }
        return std::vector<float>{0.5f};
    });
    model->load(a);
    entered.get_future().wait();
    model->load(b);
    release.set_value();
    settle();
    EXPECT_EQ(readsOfA.load(), 1);
    ASSERT_EQ(model->peaks().size(), 1u);
    EXPECT_TRUE(model->peaks().contains((b / "B1.wav").string()));
}

TEST_F(PreviewFixture, AConfigurationChangeWhilePlayingPauses) {
    model->load(folder("A", {{"Kick.wav", 5}}));
    model->play(1);
    output->render(1000);
    ASSERT_EQ(output->running(), 1u);
    const double heard = model->mixer()->position();
    EXPECT_GT(heard, 1.5);
    output->changeConfiguration();
    EXPECT_TRUE(model->isPlaying());  // told on the main queue
    MainQueue::drain();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->position(), heard);  // the last engine position
    EXPECT_FALSE(model->hasTimer());
}

TEST_F(PreviewFixture, AStemThatCannotBeOpenedForPlaybackIsNamedAndItsEnvelopesStillAppear) {
    const auto path = folder("A", {{"Kick.wav", 1}, {"Bass.wav", 1}});
    files->failOpen(path / "Bass.wav");
    model->load(path);
    EXPECT_EQ(model->problem(), "These files could not be opened for playback: \"Bass.wav\" could not be opened.");
    EXPECT_EQ(model->mixer(), nullptr);
    settle();
    EXPECT_EQ(model->peaks().size(), 2u);
    model->play(0);
    EXPECT_FALSE(model->isPlaying());

    // The next load clears the problem; a failing output is named.
    output->setFailure("No output device.");
    model->load(folder("B", {{"Kick.wav", 1}}));
    EXPECT_EQ(model->problem(), std::nullopt);
    model->play(0);
    EXPECT_EQ(model->problem(), "Playback could not start: No output device.");
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(PreviewFixture, ShowInFinderRevealsTheReportElseTheFolder) {
    std::vector<std::filesystem::path> revealed;
    model->setReveal([&](const std::filesystem::path& p) { revealed.push_back(p); });
    model->showInFinder();
    EXPECT_TRUE(revealed.empty());
    const auto plain = folder("Plain", {{"Kick.wav", 1}});
    model->load(plain);
    model->showInFinder();
    const auto delivered = folder("Delivered", {{"Kick.wav", 1}});
    std::ofstream(delivered / "_DELIVERY-REPORT.md") << "# Report\n";
    model->load(delivered);
    model->showInFinder();
    EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{plain, delivered / "_DELIVERY-REPORT.md"}));
}

TEST(StemsFolderTest, IsIdentifiedByItsPath) {
    EXPECT_EQ(StemsFolder{"/a/b"}, StemsFolder{"/a/b"});
    EXPECT_NE(StemsFolder{"/a/b"}, StemsFolder{"/a/c"});
    EXPECT_EQ(StemsFolder{"/a/b"}.id(), "/a/b");
}
