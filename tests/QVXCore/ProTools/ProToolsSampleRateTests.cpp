#include "QVXCore/ProTools/ProToolsSampleRate.h"

#include "Platform/Audio/SoundingProcesses.h"
#include "StemTestAudio.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioProcess;

class ProToolsSampleRateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(audioFolder_);
        platform::setSoundingProcesses(processes_);
    }
    void TearDown() override { platform::resetSoundingProcesses(); }

    void wav(const std::string& name, double rate) {
        test::stem::writeConstant(audioFolder_ / name, test::stem::pcmWav(rate, 1), 16);
    }
    std::optional<double> rate(int maxFiles = ProToolsSampleRate::usualFileLimit) {
        return ProToolsSampleRate::audioFilesRate(session_, maxFiles);
    }

    test::TempDir dir_;
    fs::path session_ = dir_ / "Song" / "Song.ptx";
    fs::path audioFolder_ = dir_ / "Song" / "Audio Files";
    std::shared_ptr<platform::MemorySoundingProcesses> processes_ = std::make_shared<platform::MemorySoundingProcesses>();
};

TEST_F(ProToolsSampleRateTest, NoAudioFilesFolderGivesNoRate) {
    fs::remove(audioFolder_);
    EXPECT_EQ(rate(), std::nullopt);
}

TEST_F(ProToolsSampleRateTest, MostCommonRateAndTheHigherOnATie) {
    for (int i = 0; i < 10; ++i) {
        wav(fmt::format("Low {:02}.wav", i), 44100);
        wav(fmt::format("High {:02}.wav", i), 48000);
    }
    EXPECT_EQ(rate(), 48000.0);
    wav("Low 10.wav", 44100);
    EXPECT_EQ(rate(), 44100.0);
}

TEST_F(ProToolsSampleRateTest, OnlyVisibleWavAndAiffFilesCount) {
    wav("KICK.WAV", 44100);
    // Each of these would outvote it if it were read.
    wav(".Kick.wav", 96000);
    wav(".Snare.wav", 96000);
    wav("Kick.mp3", 96000);
    wav("Kick.caf", 96000);
    std::ofstream(audioFolder_ / "Broken.aif") << "not audio";
    EXPECT_EQ(rate(), 44100.0);

    test::stem::writeConstant(audioFolder_ / "Pad.aiff",
                              [] {
                                  auto format = test::stem::pcmWav(88200, 1);
                                  format.fileType = platform::AudioFileType::aiff;
                                  return format;
                              }(),
                              16);
    EXPECT_EQ(rate(), 88200.0);  // one each: the higher
}

TEST_F(ProToolsSampleRateTest, OpensOnlyTheFirstFilesByPlainNameOrder) {
    // "Take 00" ... "Take 23": twelve at each rate, so the higher wins; the six
    // after them would tip it if they were opened.
    for (int i = 0; i < 30; ++i) wav(fmt::format("Take {:02}.wav", i), i < 12 || i >= 24 ? 32000 : 44100);
    EXPECT_EQ(rate(), 44100.0);
    EXPECT_EQ(rate(30), 32000.0);

    // Capitals before small letters, as the code points say (the file browser would put "b" first).
    fs::remove_all(audioFolder_);
    fs::create_directories(audioFolder_);
    wav("b.wav", 48000);
    wav("C.wav", 44100);
    EXPECT_EQ(rate(1), 44100.0);
    EXPECT_EQ(rate(0), std::nullopt);
}

TEST(ProToolsSampleRateText, KiloHertz) {
    const std::pair<double, const char*> cases[] = {
        {48000, "48"}, {96000, "96"}, {44100, "44.1"}, {88200, "88.2"}, {22050, "22.1"}, {11025, "11.0"}, {192000, "192"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(ProToolsSampleRate::kiloHertzText(rate), text) << rate;
}

TEST(ProToolsSampleRateText, Sentence) {
    const std::string start = "Pro Tools stopped to set its audio device's sample rate for this session";
    EXPECT_EQ(ProToolsSampleRate::busyProblem(std::nullopt, {}), start + ".");
    EXPECT_EQ(ProToolsSampleRate::busyProblem(44100, {}), start + " (44.1 kHz).");
    EXPECT_EQ(ProToolsSampleRate::busyProblem(std::nullopt, {"org.example.Player", "pid 77"}),
              start + ". org.example.Player, pid 77 are making sound right now \u2014 stop it, then run again.");
}

TEST_F(ProToolsSampleRateTest, SoundingProcessesAreTheOnesRecordingOrPlaying) {
    processes_->setProcesses(std::vector<AudioProcess>{
        {.pid = 40, .runningInput = false, .runningOutput = false, .bundleIdentifier = "org.example.Idle"},
        {.pid = 41, .runningInput = true, .runningOutput = false, .bundleIdentifier = "org.example.Recorder"},
        {.pid = 42, .runningInput = false, .runningOutput = true, .bundleIdentifier = std::nullopt},
        {.pid = 43, .runningInput = true, .runningOutput = true, .bundleIdentifier = ""},
        {.pid = 44, .runningInput = false, .runningOutput = true, .bundleIdentifier = "org.example.Tavrel"},
    });
    using ProToolsSampleRate::SoundingProcess;
    EXPECT_EQ(ProToolsSampleRate::processesUsingDevice({44, -1}),
              (std::vector<SoundingProcess>{{41, "org.example.Recorder"}, {42, "pid 42"}, {43, "pid 43"}}));

    processes_->setProcesses(std::vector<AudioProcess>{{.pid = 40, .runningInput = false, .runningOutput = false,
                                                        .bundleIdentifier = std::nullopt}});
    EXPECT_EQ(ProToolsSampleRate::processesUsingDevice({}), std::vector<SoundingProcess>{});
    processes_->setProcesses(std::nullopt);
    EXPECT_EQ(ProToolsSampleRate::processesUsingDevice({}), std::nullopt);
}

TEST_F(ProToolsSampleRateTest, SentenceFromTheSessionAndTheDevice) {
    wav("Kick.wav", 48000);
    wav("Snare.wav", 48000);
    processes_->setProcesses(std::vector<AudioProcess>{
        {.pid = 512, .runningInput = false, .runningOutput = true, .bundleIdentifier = std::nullopt},
        {.pid = 900, .runningInput = false, .runningOutput = true, .bundleIdentifier = "com.avid.ProTools"},
    });
    std::vector<std::string> names;
    for (const auto& process : ProToolsSampleRate::processesUsingDevice({900}).value_or(std::vector<ProToolsSampleRate::SoundingProcess>{}))
        names.push_back(process.name);
    EXPECT_EQ(ProToolsSampleRate::busyProblem(rate(), names),
              "Pro Tools stopped to set its audio device's sample rate for this session (48 kHz). "
              "pid 512 is making sound right now \u2014 stop it, then run again.");
}

}  // namespace
}  // namespace tavrel
