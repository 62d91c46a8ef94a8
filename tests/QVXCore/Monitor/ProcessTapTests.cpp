#include "QVXCore/Monitor/ProcessTap.h"

#include "Platform/Audio/ProcessCapture.h"
#include "Platform/Audio/SoundingProcesses.h"
#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace tavrel;
using namespace tavrel::platform;

namespace {

struct TapFixture : ::testing::Test {
    std::shared_ptr<MemorySoundingProcesses> processes = std::make_shared<MemorySoundingProcesses>();
    std::shared_ptr<ScriptedProcessCapture> capture = std::make_shared<ScriptedProcessCapture>();
    TapFixture() {
        setSoundingProcesses(processes);
        setProcessCapture(capture);
        processes->setProcesses(std::vector<AudioProcess>{
            {.pid = 10, .runningInput = false, .runningOutput = false, .bundleIdentifier = "org.daw"},
            {.pid = 11, .runningInput = false, .runningOutput = false, .bundleIdentifier = "org.other"},
            {.pid = 12, .runningInput = false, .runningOutput = true, .bundleIdentifier = "org.daw"},
            {.pid = 13, .runningInput = false, .runningOutput = false, .bundleIdentifier = "org.daw"},
        });
    }
    ~TapFixture() override {
        resetSoundingProcesses();
        resetProcessCapture();
    }
};

std::vector<int32_t> pids(const std::vector<AudioProcess>& list) {
    std::vector<int32_t> out;
    for (const auto& p : list) out.push_back(p.pid);
    return out;
}

}  // namespace

TEST_F(TapFixture, ProcessesMatchByIdentifierThenPidPlayingFirst) {
    EXPECT_EQ(pids(ProcessTap::processes("org.daw", std::nullopt)), (std::vector<int32_t>{12, 10, 13}));
    EXPECT_EQ(pids(ProcessTap::processes(std::nullopt, 11)), (std::vector<int32_t>{11}));
    EXPECT_EQ(pids(ProcessTap::processes("org.none", 13)), (std::vector<int32_t>{13}));
    EXPECT_TRUE(ProcessTap::processes("org.none", std::nullopt).empty());
    EXPECT_TRUE(ProcessTap::processes(std::nullopt, 99).empty());
    EXPECT_EQ(ProcessTap::make(ProcessTap::processes(std::nullopt, 99), [](const AudioBuffer&) {}), nullptr);
    processes->setProcesses(std::nullopt);
    EXPECT_TRUE(ProcessTap::processes("org.daw", 10).empty());
}

TEST_F(TapFixture, BlocksArriveAsStereoAndOnlySoundMovesLastSound) {
    ScopedManualClock clock;
    std::mutex mutex;
    std::vector<std::pair<std::vector<float>, std::vector<float>>> got;
    auto tap = ProcessTap::make(ProcessTap::processes("org.daw", std::nullopt), [&](const AudioBuffer& buffer) {
        std::lock_guard lock(mutex);
        const auto n = static_cast<std::size_t>(buffer.frameLength());
        got.emplace_back(std::vector<float>(buffer.channel(0), buffer.channel(0) + n),
                         std::vector<float>(buffer.channel(1), buffer.channel(1) + n));
    });
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(pids(capture->startedWith()), (std::vector<int32_t>{12, 10, 13}));
    EXPECT_EQ(tap->sampleRate(), 48000);
    EXPECT_EQ(tap->lastSound(), 0);

    ASSERT_TRUE(capture->deliver({1e-7f, -1e-7f, 5e-7f, 0}, 2));  // below the threshold
    tap->flush();
    EXPECT_EQ(tap->lastSound(), 0);

    ASSERT_TRUE(capture->deliver({0.5f, -0.25f, 0.125f}, 1));  // mono
    tap->flush();
    const double expected = std::chrono::duration<double>(clock->now().time_since_epoch()).count() - 978307200;
    EXPECT_DOUBLE_EQ(tap->lastSound(), expected);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].first, (std::vector<float>{0.5f, -0.25f, 0.125f}));
        EXPECT_EQ(got[1].second, got[1].first);
        EXPECT_EQ(got[0].second, (std::vector<float>{-1e-7f, 0}));
    }
    clock->advance(Seconds(5));
    ASSERT_TRUE(capture->deliver({0, 0, 0, 0}, 2));
    tap->flush();
    EXPECT_DOUBLE_EQ(tap->lastSound(), expected);  // silence leaves it

    tap->stop();
    tap->stop();
    EXPECT_FALSE(capture->deliver({1, 1}, 2));
}

TEST_F(TapFixture, AFailingCaptureGivesNoTap) {
    capture->setFailing(true);
    EXPECT_EQ(ProcessTap::make(ProcessTap::processes("org.daw", std::nullopt), [](const AudioBuffer&) {}), nullptr);
}
