#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorModel.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tavrel;
using namespace tavrel::app;
using Channel = MonitorChain::Channel;

namespace {

struct ModelFixture : ::testing::Test {
    platform::ScopedManualClock clock;
    MonitorModel model;
    ModelFixture() {
        MainScheduler::resetForTests();
        MainQueue::resetForTests();
        RunConditions::setArguments({});
    }
    ~ModelFixture() override {
        model.stop();
        MainScheduler::resetForTests();
        MainQueue::resetForTests();
        RunConditions::setArguments({});
    }

    std::shared_ptr<MonitorAudioUnit> unit() {
        auto u = std::make_shared<MonitorAudioUnit>();
        EXPECT_EQ(u->allocateRenderResources(4096), platform::audioNoError);
        return u;
    }
    // Plays a block through the unit's chain at a constant level.
    static void play(MonitorAudioUnit& u, float left, float right, int frames = 512) {
        std::vector<float> l(static_cast<std::size_t>(frames), left), r(static_cast<std::size_t>(frames), right);
        u.chain()->process(l.data(), r.data(), frames);
    }
};

}  // namespace

TEST_F(ModelFixture, StartsOneTimerAndNoneInARenderRun) {
    EXPECT_FALSE(model.isAltered());
    EXPECT_EQ(model.statusText(), "");
    EXPECT_EQ(model.meterLeft(), -90);
    EXPECT_EQ(model.rawPeak(), -120);
    model.start();
    model.start();
    EXPECT_EQ(MainScheduler::pendingJobs(), 1u);
    auto u = unit();
    model.registerUnit(u);
    play(*u, 1, 1);
    clock->advance(platform::Seconds(MonitorModel::refreshInterval));
    EXPECT_EQ(MainScheduler::runDue(), 1u);
    EXPECT_EQ(MainScheduler::pendingJobs(), 1u);  // it repeats
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(model.meterLeft(), 0);
    EXPECT_EQ(model.spectrum().size(), 150u);
    model.stop();
    EXPECT_EQ(MainScheduler::pendingJobs(), 0u);

    RunConditions::setArguments({"--render-ui"});
    MonitorModel rendering;
    rendering.start();
    EXPECT_FALSE(rendering.isRunning());
    EXPECT_EQ(MainScheduler::pendingJobs(), 0u);
}

TEST_F(ModelFixture, LevelsFallByTheirSteps) {
    auto u = unit();
    model.registerUnit(u);
    play(*u, 1.0f, 0.5f);
    model.tick();
    const auto firstSpectrum = model.spectrum();
    const auto firstHold = model.hold();
    EXPECT_EQ(model.rawSpectrum(), firstSpectrum);
    EXPECT_FLOAT_EQ(model.meterLeft(), 0);
    EXPECT_NEAR(model.meterRight(), -6.0206, 1e-3);

    // New audio that is quieter: 1.5 dB a tick for the spectrum and meters, 0.25 for the hold.
    play(*u, 0, 0);
    model.tick();
    EXPECT_FLOAT_EQ(model.meterLeft(), -1.5f);
    for (std::size_t i = 0; i < firstSpectrum.size(); ++i) {
        EXPECT_FLOAT_EQ(model.spectrum()[i], std::max(model.rawSpectrum()[i], firstSpectrum[i] - 1.5f));
        EXPECT_FLOAT_EQ(model.hold()[i], std::max(model.rawSpectrum()[i], firstHold[i] - 0.25f));
    }
    const auto spectrum = model.spectrum();
    const auto hold = model.hold();
    // Nothing new: 2.5 dB for the spectrum and meters, 0.25 for the hold.
    model.tick();
    EXPECT_TRUE(model.rawSpectrum().empty());
    EXPECT_EQ(model.rawPeak(), -120);
    EXPECT_FLOAT_EQ(model.meterLeft(), -4.0f);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        EXPECT_FLOAT_EQ(model.spectrum()[i], std::max(-120.0f, spectrum[i] - 2.5f));
        EXPECT_FLOAT_EQ(model.hold()[i], std::max(-120.0f, hold[i] - 0.25f));
    }
    EXPECT_FLOAT_EQ(model.maxLeft(), 0);
    for (int i = 0; i < 100; ++i) model.tick();
    EXPECT_EQ(model.meterLeft(), -90);
}

TEST_F(ModelFixture, BandTogglesAndStatusText) {
    auto u = unit();
    model.registerUnit(u);
    struct Step {
        int64_t band;
        bool alone;
        int64_t from;
        int64_t expected;
    };
    for (const auto& s : {Step{2, false, 0, 4}, Step{2, false, 4, 0}, Step{2, true, 4, 0}, Step{2, true, 5, 4},
                          Step{70, false, 3, 3}, Step{70, true, 3, 0}}) {
        model.setSoloMask(s.from);
        model.toggleBand(s.band, s.alone);
        EXPECT_EQ(model.soloMask(), s.expected) << s.band << " " << s.alone << " " << s.from;
        EXPECT_EQ(u->soloMask(), s.expected);
    }
    model.setSoloMask(0);
    for (int band = 0; band < 5; ++band) model.toggleBand(band, false);
    EXPECT_EQ(model.soloMask(), 0);

    model.setChannel(Channel::swap);
    EXPECT_EQ(model.statusText(), "L ⇄ R");
    EXPECT_EQ(u->chain()->channel(), Channel::swap);
    model.resetToStereo();
    model.toggleBand(2, false);
    model.toggleBand(3, false);
    EXPECT_EQ(model.statusText(), "low mid + high mid");
    model.setChannel(Channel::mid);
    model.setSoloMask(0b10010);
    EXPECT_EQ(model.statusText(), "mid  ·  low + high");
    EXPECT_EQ(u->soloMask(), 0b01100);  // a stored mask waits for the next push
    model.setChannel(Channel::mid);      // setting the same channel pushes
    EXPECT_EQ(u->soloMask(), 0b10010);
    EXPECT_TRUE(model.isAltered());
}

TEST_F(ModelFixture, TheUnitRegisteredLastIsShown) {
    auto quiet = unit(), loud = unit();
    model.registerUnit(loud);
    model.registerUnit(quiet);
    model.registerUnit(loud);  // moves to the end
    model.registerUnit(nullptr);
    EXPECT_EQ(model.unitCount(), 2u);
    play(*quiet, 0.1f, 0.1f);
    play(*loud, 1.0f, 1.0f);
    model.tick();
    EXPECT_FLOAT_EQ(model.meterLeft(), 0);
    // The loud one pauses: the other is shown from the next tick.
    play(*quiet, 0.1f, 0.1f);
    model.tick();
    EXPECT_NEAR(model.rawPeak(), -20, 1e-4);
    loud.reset();
    model.apply();
    EXPECT_EQ(model.unitCount(), 1u);
}

TEST_F(ModelFixture, MaximaOnlyRiseUntilCleared) {
    model.resetMaxima();
    model.noteMaxima(-6, -80);
    EXPECT_EQ(model.maxLeft(), -6);
    EXPECT_EQ(model.maxRight(), -80);
    model.noteMaxima(-20, -95);
    EXPECT_EQ(model.maxLeft(), -6);
    EXPECT_EQ(model.maxRight(), -80);
    int changes = 0;
    model.addObserver([&] { ++changes; });
    model.resetMaxima();
    EXPECT_EQ(changes, 2);
}
