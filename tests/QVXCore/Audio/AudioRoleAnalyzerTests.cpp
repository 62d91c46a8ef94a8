// The role heard in a file: measurements, the decision, and the wait for a
// scripted sound classifier on the manual clock.

#include "AudioModelsSupport.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Audio/AudioRoleAnalyzer.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Labels = std::vector<AudioAnalysis::Label>;
using Window = SoundClassifier::Window;
using Strings = std::vector<std::string>;

// Delivers its windows as jobs on the manual clock, one every `spacing`
// seconds, then completes; a cancel stops the windows and completes at once.
class ScriptedClassifier : public SoundClassifier {
public:
    std::vector<Window> windows;
    double spacing = 0.01;
    bool completes = true;
    int starts = 0;
    std::shared_ptr<int> delivered = std::make_shared<int>(0);

    std::unique_ptr<Analysis> start(const fs::path&, Observer observer, std::function<void()> completion) override {
        ++starts;
        auto state = std::make_shared<State>();
        platform::SchedulingClock* clock = platform::schedulingClock();
        for (std::size_t i = 0; i < windows.size(); ++i)
            clock->schedule(platform::Seconds(spacing * static_cast<double>(i + 1)),
                            [state, observer, window = windows[i], delivered = delivered] {
                                if (state->cancelled) return;
                                observer(window);
                                ++*delivered;
                            });
        if (completes)
            clock->schedule(platform::Seconds(spacing * static_cast<double>(windows.size() + 1)), [state, completion] {
                if (!state->cancelled) completion();
            });
        return std::make_unique<Handle>(state, completes ? completion : std::function<void()>());
    }

private:
    struct State {
        bool cancelled = false;
    };
    struct Handle : Analysis {
        Handle(std::shared_ptr<State> state, std::function<void()> completion)
            : state(std::move(state)), completion(std::move(completion)) {}
        void cancel() override {
            if (state->cancelled) return;
            state->cancelled = true;
            if (completion) platform::schedulingClock()->schedule(platform::Seconds(0), completion);
        }
        std::shared_ptr<State> state;
        std::function<void()> completion;
    };
};

Window window(std::initializer_list<std::pair<const char*, double>> labels) {
    Window out;
    for (const auto& [identifier, confidence] : labels) out.push_back({identifier, confidence});
    return out;
}

AudioRoleAnalyzer::SignalFeatures features(double centroid, double zcr = 0.05) {
    return {centroid, zcr, -6, 3};
}

class AudioRoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeAudio(sound, audioFormat(48000, 2), 48000 * 3, [](int64_t frame, int c) {
            // A second of silence, then a 1 kHz tone on the left only.
            if (frame < 48000 || c == 1) return 0.0f;
            return static_cast<float>(std::sin(2 * M_PI * 1000 * static_cast<double>(frame) / 48000));
        }));
        analyzer.classifier = classifier;
    }

    platform::ScopedManualClock clock;
    TempDir dir;
    fs::path sound = dir / "sound.wav";
    std::shared_ptr<ScriptedClassifier> classifier = std::make_shared<ScriptedClassifier>();
    AudioRoleAnalyzer analyzer;
};

TEST_F(AudioRoleTest, FilesThatCannotBeHeard) {
    const auto missing = analyzer.analyze(dir / "nowhere.wav");
    EXPECT_EQ(missing.role, TrackRole::unknown);
    EXPECT_EQ(missing.evidence, Strings{"audio file not found"});
    EXPECT_EQ(missing.error, "missing file");
    EXPECT_FALSE(missing.peakDb);

    writeFile(dir / "broken.wav", "RIFF not really audio");
    const auto broken = analyzer.analyze(dir / "broken.wav");
    EXPECT_EQ(broken.evidence, Strings{"could not read the audio"});
    ASSERT_TRUE(broken.error);
    EXPECT_FALSE(broken.error->empty());

    ASSERT_TRUE(writeAudio(dir / "silent.wav", audioFormat(44100, 1), 44100 * 2, constant(0)));
    const auto silent = analyzer.analyze(dir / "silent.wav");
    EXPECT_EQ(silent.evidence, Strings{"silent (peak -120 dB) \u2014 nothing to identify"});
    EXPECT_EQ(silent.peakDb, -120);
    EXPECT_DOUBLE_EQ(*silent.durationSeconds, 2);
    EXPECT_FALSE(silent.spectralCentroidHz);
    EXPECT_FALSE(silent.error);
    EXPECT_EQ(classifier->starts, 0);
}

TEST_F(AudioRoleTest, MeasuresFromTheFirstLoudSecondOnTheChannelMean) {
    auto measured = AudioRoleAnalyzer::readSignal(sound, 20, -50);
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->centroid, 1000, 30);
    EXPECT_NEAR(measured->zeroCrossingRate, 2000.0 / 48000, 0.002);
    EXPECT_NEAR(measured->peakDb, 20 * std::log10(0.5), 0.1);  // left and silent right averaged
    EXPECT_DOUBLE_EQ(measured->duration, 3);

    // A peak exactly at the threshold is heard, not silent (a level a float
    // holds exactly).
    analyzer.options.silenceThresholdDb = 20 * std::log10(0.5);
    ASSERT_TRUE(writeAudio(dir / "quiet.wav", audioFormat(48000, 1, 32, platform::AudioFileType::wav, true), 48000,
                           [](int64_t frame, int) { return frame % 2 == 0 ? 0.5f : -0.5f; }));
    const auto quiet = analyzer.analyze(dir / "quiet.wav");
    EXPECT_EQ(quiet.evidence.back(), "the sound classifier returned nothing");
    EXPECT_EQ(classifier->starts, 1);
    // At most 1024 frames to measure: peak -120, so silent.
    ASSERT_TRUE(writeAudio(dir / "short.wav", audioFormat(48000, 1), 1000, constant(0.5f)));
    EXPECT_EQ(analyzer.analyze(dir / "short.wav").peakDb, -120);
}

TEST(AudioRoleDecision, SpecificLabelsDecideFromAFifteenthUp) {
    const auto sure = AudioRoleAnalyzer::decide({{"music", 0.9}, {"bass_guitar", 0.15}}, features(400));
    EXPECT_EQ(sure.role, TrackRole::bass);
    EXPECT_DOUBLE_EQ(sure.confidence, 0.55 + 0.4 * 0.15);
    EXPECT_NEAR(sure.confidence, 0.61, 1e-12);
    EXPECT_EQ(sure.evidence, (Strings{"music 0.90", "bass_guitar 0.15", "centroid 400 Hz, ZCR 0.050, peak -6 dB"}));
    EXPECT_EQ(sure.spectralCentroidHz, 400);
    EXPECT_EQ(sure.labels.size(), 2u);

    // Below a fifteenth the first pass ends; the vague label lets the spectrum decide.
    const auto unsure = AudioRoleAnalyzer::decide({{"music", 0.9}, {"singing", 0.149}}, features(250));
    EXPECT_EQ(unsure.role, TrackRole::kick);
    EXPECT_EQ(unsure.evidence.back(), "classifier said percussion without saying which; the spectrum decided");
    EXPECT_DOUBLE_EQ(unsure.confidence, std::min(0.95, 0.45 + 0.25 * 0.9));

    const auto nothing = AudioRoleAnalyzer::decide({{"singing", 0.149}, {"speech", 0.5}}, features(250));
    EXPECT_EQ(nothing.role, TrackRole::unknown);
    EXPECT_EQ(nothing.confidence, 0);
    EXPECT_EQ(nothing.evidence.back(), "nothing the classifier recognised maps to a track role");

    EXPECT_EQ(AudioRoleAnalyzer::decide({{"singing", 1.0}}, features(250)).confidence, 0.95);
    EXPECT_EQ(AudioRoleAnalyzer::decide({}, features(250)).evidence.back(), "the sound classifier returned nothing");
}

TEST(AudioRoleDecision, TheSpectrumChoosesTheDrum) {
    struct Case {
        const char* label;
        double centroid, zcr;
        TrackRole role;
    };
    for (const Case& c : {Case{"drum", 250, 0.05, TrackRole::kick}, Case{"drum_kit", 6000, 0.2, TrackRole::hat},
                          Case{"percussion", 6000, 0.1, TrackRole::percussion},
                          Case{"music", 2000, 0.3, TrackRole::snare}, Case{"drum", 300, 0.05, TrackRole::snare},
                          Case{"drum", 2500, 0.05, TrackRole::percussion}}) {
        const auto heard = AudioRoleAnalyzer::decide({{c.label, 1.0}}, features(c.centroid, c.zcr));
        EXPECT_EQ(heard.role, c.role) << c.label << " " << c.centroid;
        EXPECT_DOUBLE_EQ(heard.confidence, 0.7);
    }
    // A vague label below a fifteenth decides nothing.
    EXPECT_EQ(AudioRoleAnalyzer::decide({{"drum", 0.14}}, features(250)).role, TrackRole::unknown);
}

TEST(AudioRoleCollector, CountsWindowsAndAveragesTheirBestLabels) {
    AudioRoleAnalyzer::ResultCollector collector;
    int enough = 0;
    collector.setOnEnough([&] { ++enough; });
    EXPECT_TRUE(collector.topLabels(6).empty());
    collector.receive(window({{"silence", 0.9}, {"singing", 0.8}}));
    Window thirteen;
    for (int i = 0; i < 13; ++i) thirteen.push_back({"label" + std::to_string(i), 1.0 - 0.01 * i});
    collector.receive(thirteen);
    collector.receive(window({{"label0", 0.5}, {"singing", 0.4}}));
    EXPECT_EQ(collector.windows(), 2);
    const auto top = collector.topLabels(20);
    ASSERT_EQ(top.size(), 13u);  // twelve of the long window, and singing
    EXPECT_EQ(top[0], (AudioAnalysis::Label{"label0", 0.75}));
    EXPECT_EQ(std::ranges::count(top, "label12", &AudioAnalysis::Label::label), 0);
    EXPECT_EQ(collector.topLabels(6).size(), 6u);

    for (int i = 0; i < 100; ++i) collector.receive(window({{"piano", 0.5}}));
    EXPECT_EQ(enough, 1);
}

TEST_F(AudioRoleTest, ClassifiesAndStopsAfterEightyWindows) {
    classifier->windows.assign(200, window({{"silence", 0.9}}));
    for (std::size_t i = 0; i < 200; i += 2) classifier->windows[i] = window({{"electric_guitar", 0.7}, {"music", 0.6}});
    const auto heard = analyzer.analyze(sound);
    EXPECT_EQ(heard.role, TrackRole::guitar);
    EXPECT_DOUBLE_EQ(heard.confidence, 0.55 + 0.4 * 0.7);
    ASSERT_EQ(heard.labels.size(), 2u);
    EXPECT_EQ(heard.labels[0].label, "electric_guitar");
    // Cancelled soon after the eightieth counted window, long before the 200th.
    EXPECT_GE(*classifier->delivered, 159);
    EXPECT_LT(*classifier->delivered, 170);
}

TEST_F(AudioRoleTest, AClassifierThatNeverFinishesIsWaitedForAtMostTheLimit) {
    classifier->completes = false;
    classifier->windows = {window({{"bass_guitar", 0.8}}), window({{"bass_guitar", 0.6}})};
    const auto started = clock->elapsed();
    const auto heard = analyzer.analyze(sound);
    EXPECT_EQ(heard.role, TrackRole::bass);
    EXPECT_DOUBLE_EQ(heard.confidence, 0.55 + 0.4 * 0.7);
    EXPECT_NEAR((clock->elapsed() - started).count(), analyzer.options.classifierWaitSeconds, 0.1);
}

TEST_F(AudioRoleTest, WithoutAClassifierNothingIsRecognised) {
    analyzer.classifier = nullptr;
    const auto heard = analyzer.analyze(sound);
    EXPECT_EQ(heard.role, TrackRole::unknown);
    EXPECT_EQ(heard.evidence.back(), "the sound classifier returned nothing");
    ASSERT_TRUE(heard.spectralCentroidHz);
}

TEST(AudioAnalysisStore, KeepsEverythingButTheLabels) {
    AudioAnalysis analysis;
    analysis.role = TrackRole::snare;
    analysis.confidence = 0.7;
    analysis.labels = {{"drum", 0.8}};
    analysis.spectralCentroidHz = 2000;
    analysis.zeroCrossingRate = 0.12;
    analysis.peakDb = -3;
    analysis.durationSeconds = 4.5;
    analysis.evidence = {"drum 0.80"};
    const Json::Value json = analysis;
    EXPECT_FALSE(json.contains("labels"));
    EXPECT_FALSE(json.contains("error"));
    const auto back = json.get<AudioAnalysis>();
    EXPECT_TRUE(back.labels.empty());
    EXPECT_EQ(back.evidence, analysis.evidence);
    EXPECT_EQ(back.peakDb, -3);
    EXPECT_EQ(back.durationSeconds, 4.5);
    EXPECT_EQ(back, analysis);

    // Files written with labels still read, without them.
    Json::Value withLabels = json;
    withLabels["labels"] = Json::parse(R"([{"label":"drum","score":0.8}])").value();
    EXPECT_TRUE(withLabels.get<AudioAnalysis>().labels.empty());
    // Equal by role and confidence only.
    AudioAnalysis other = analysis;
    other.evidence = {"else"};
    other.peakDb.reset();
    EXPECT_EQ(other, analysis);
    other.confidence = 0.71;
    EXPECT_NE(other, analysis);
}

}  // namespace
}  // namespace tavrel::test
