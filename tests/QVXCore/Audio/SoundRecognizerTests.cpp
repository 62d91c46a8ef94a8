#include "QVXCore/Audio/SoundPrint.h"
#include "QVXCore/Audio/SoundRecognizer.h"

#include "AudioModelsSupport.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;

TEST(SoundPrintTest, WindowsStartEveryHalfWindowAtMostForty) {
    EXPECT_THAT(SoundPrint::windowStarts(8000), ElementsAre(0u));
    EXPECT_THAT(SoundPrint::windowStarts(23400), ElementsAre(0u, 7800u));
    EXPECT_THAT(SoundPrint::windowStarts(23399), ElementsAre(0u));
    const auto hundred = SoundPrint::windowStarts(15600 + 99 * 7800);
    ASSERT_EQ(hundred.size(), 40u);
    EXPECT_EQ(hundred.front(), 0u);
    EXPECT_EQ(hundred.back(), 99u * 7800);
    EXPECT_EQ(hundred[1], 2u * 7800);  // position 99 * 1 / 39 = 2
}

// A network over the 1026 inputs (standardised as they are) of one softmax
// layer with the given biases; `row` puts weights on one input.
std::string weightsJSON(const std::vector<std::string>& labels, const std::vector<double>& biases,
                        std::size_t inputs = 1026, std::size_t rows = 1026, std::optional<std::size_t> weighted = {},
                        double deviation = 1, std::string act = "softmax") {
    Json::Value layer;
    Json::Value zeros = Json::Value::array();
    for (std::size_t i = 0; i < biases.size(); ++i) zeros.push_back(0.0);
    layer["W"] = Json::Value::array();
    for (std::size_t j = 0; j < rows; ++j) {
        Json::Value row = zeros;
        if (weighted && j == *weighted) row[0] = 1.0;
        layer["W"].push_back(row);
    }
    layer["b"] = biases;
    layer["act"] = act;
    Json::Value net;
    net["labels"] = labels;
    net["mean"] = std::vector<double>(inputs, 0.0);
    net["std"] = std::vector<double>(inputs, deviation);
    net["layers"] = Json::Value::array({layer});
    return Json::dump(net);
}

class SoundRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override { test::forgetModels(); }
    void TearDown() override { test::forgetModels(); }

    void useWeights(const std::string& json) {
        SoundRecognizer::resetForTests();
        test::writeFile(dir / "Models" / "SoundClass.json", json);
    }
    // The stand-in sound print and the build's runtime; false when absent.
    bool installSoundPrint(const std::string& standIn = "SoundPrint") {
        auto runtime = test::buildRuntime();
        auto model = test::standInModel(standIn);
        if (!runtime || !model) return false;
        fs::create_directories(dir / "Frameworks");
        fs::create_directories(dir / "Models");
        if (!fs::exists(dir / "Frameworks" / "libonnxruntime.so.1"))
            fs::create_symlink(*runtime, dir / "Frameworks" / "libonnxruntime.so.1");
        fs::copy_file(*model, dir / "Models" / "SoundPrint.onnx", fs::copy_options::overwrite_existing);
        SoundPrint::resetForTests();
        return true;
    }

    test::TempDir dir;
    test::ScopedEnvironment resources{"QVX_A2M_RESOURCES", dir.path().string()};
    const std::vector<float> print = std::vector<float>(1024, 0.5f);
};

TEST_F(SoundRecognizerTest, TheMostProbableKnownLabelComesFirst) {
    useWeights(weightsJSON({"cowbell", "kick", "perc", "vocal"}, {5, 0, 1, 0.5}));
    auto ranking = SoundRecognizer::classify(print, false, 1.0);
    ASSERT_TRUE(ranking);
    ASSERT_EQ(ranking->size(), 3u) << "a label outside the table is never returned";
    EXPECT_EQ(ranking->at(0).first, TrackRole::percussion);
    EXPECT_EQ(ranking->at(1).first, TrackRole::vocalLead);
    EXPECT_EQ(ranking->at(2).first, TrackRole::kick);
    double sum = std::exp(5) + std::exp(0) + std::exp(1) + std::exp(0.5);
    EXPECT_NEAR(ranking->at(0).second, std::exp(1) / sum, 1e-12);
}

TEST_F(SoundRecognizerTest, TheLengthEntersAsTheLogarithmOfAtLeastAFifthOfATenth) {
    useWeights(weightsJSON({"kick", "snare"}, {0, 0}, 1026, 1026, 1025));
    for (auto [duration, x] : {std::pair{0.01, std::log(0.05)}, std::pair{2.0, std::log(2.0)}}) {
        auto ranking = SoundRecognizer::classify(print, false, duration);
        ASSERT_TRUE(ranking);
        const double kick = std::exp(x) / (std::exp(x) + 1);
        EXPECT_NEAR(kick > 0.5 ? ranking->at(0).second : ranking->at(1).second, kick, 1e-12) << duration;
    }
    // A relu layer lets positive sums through and stops negative ones.
    useWeights(weightsJSON({"kick", "snare"}, {-1, 2}, 1026, 1026, std::nullopt, 1, "relu"));
    EXPECT_THAT(*SoundRecognizer::classify(print, true, 1), ElementsAre(Pair(TrackRole::snare, 2.0),
                                                                       Pair(TrackRole::kick, 0.0)));
}

// Weights whose sizes do not fit would be read past their ends or divide by
// zero: they are not used.
TEST_F(SoundRecognizerTest, WeightsThatDoNotFitGiveNoClassification) {
    struct Case {
        const char* what;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"a row short of the inputs", weightsJSON({"kick"}, {0}, 1026, 1025)},
        {"a std holding 0", weightsJSON({"kick"}, {0}, 1026, 1026, std::nullopt, 0)},
        {"a mean of 1025", weightsJSON({"kick"}, {0}, 1025, 1025)},
        {"not the document", R"({"labels":["kick"],"mean":[0],"std":[1]})"},
    };
    for (const auto& c : cases) {
        useWeights(c.json);
        EXPECT_EQ(SoundRecognizer::classify(print, false, 1), std::nullopt) << c.what;
    }
    Json::Value shortStd = Json::parse(weightsJSON({"kick"}, {0})).value();
    shortStd["std"].erase(shortStd["std"].size() - 1);
    EXPECT_EQ(SoundRecognizer::Weights::decode(Json::dump(shortStd)), std::nullopt);
    Json::Value shortRow = Json::parse(weightsJSON({"kick", "snare"}, {0, 0})).value();
    shortRow["layers"][0]["W"][7] = Json::Value::array({0.0});
    EXPECT_EQ(SoundRecognizer::Weights::decode(Json::dump(shortRow)), std::nullopt);
    EXPECT_TRUE(SoundRecognizer::Weights::decode(weightsJSON({"kick"}, {0})).has_value());
}

TEST_F(SoundRecognizerTest, HearingTakesTheRoleFromTheThresholdAndAlwaysKeepsTheConfidence) {
    SoundItem snare("/nowhere/Snare.wav", "Snare", "wav", "Pack", SoundKind::oneShot, TrackRole::snare, {}, {}, {}, 0,
                    {});
    EXPECT_EQ(SoundRecognizer::hear(snare), snare);
    SoundItem midi = snare;
    midi.role = TrackRole::unknown;
    midi.kind = SoundKind::midi;
    EXPECT_EQ(SoundRecognizer::hear(midi), midi);

    if (!installSoundPrint()) GTEST_SKIP() << "no ONNX Runtime or stand-in models in the build";
    const fs::path file = dir / "Hit.wav";
    ASSERT_TRUE(test::writeAudio(file, test::audioFormat(48000, 1, 16), 24000, test::sine(0.5, 200, 48000)));
    SoundItem hit(file.string(), "Hit", "wav", "Pack", SoundKind::oneShot, TrackRole::unknown, {}, {}, {}, 0, {});
    ASSERT_TRUE(SoundRecognizer::shouldHear(hit));

    useWeights(weightsJSON({"kick", "snare"}, {0, 0}));  // 0.5 each: the first label
    EXPECT_TRUE(SoundRecognizer::isAvailable());
    const SoundItem heard = SoundRecognizer::hear(hit);
    EXPECT_EQ(heard.role, TrackRole::kick);
    EXPECT_EQ(heard.roleHeard, true);
    EXPECT_EQ(heard.heardConfidence, 0.5);
    EXPECT_FALSE(SoundRecognizer::shouldHear(heard));

    useWeights(weightsJSON({"kick", "snare", "hat"}, {std::log(0.49), std::log(0.255), std::log(0.255)}));
    const SoundItem unsure = SoundRecognizer::hear(hit);
    EXPECT_EQ(unsure.role, TrackRole::unknown);
    EXPECT_EQ(unsure.roleHeard, std::nullopt);
    EXPECT_NEAR(unsure.heardConfidence.value_or(0), 0.49, 1e-12);
    EXPECT_FALSE(SoundRecognizer::shouldHear(unsure));
}

TEST_F(SoundRecognizerTest, TheSoundPrintIsTheMeansAndMaximaOfTheWindows) {
    EXPECT_EQ(SoundPrint::features(std::vector<float>(8000, 0.1f), 16000), std::nullopt) << "no model yet";
    if (!installSoundPrint()) GTEST_SKIP() << "no ONNX Runtime or stand-in models in the build";
    // The stand-in's features are each window's first 512 samples.
    std::vector<float> ramp(23400);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 100000.0f;
    auto print = SoundPrint::features(ramp, 16000);
    ASSERT_TRUE(print);
    ASSERT_EQ(print->size(), 1024u);
    EXPECT_FLOAT_EQ((*print)[0], (0.0f + 0.078f) / 2);
    EXPECT_FLOAT_EQ((*print)[512], 0.078f);
    EXPECT_FLOAT_EQ((*print)[1023], 0.08311f);

    auto padded = SoundPrint::features(std::vector<float>(8000, 0.25f), 16000);
    ASSERT_TRUE(padded);
    EXPECT_FLOAT_EQ((*padded)[511], 0.25f);

    ASSERT_TRUE(installSoundPrint("SoundPrint511"));
    EXPECT_EQ(SoundPrint::features(ramp, 16000), std::nullopt);
}

TEST(SoundRecognizerLabelsTest, ShouldHearOnlyUnheardAudioWithoutARole) {
    SoundItem item("/a.wav", "a", "wav", "p", SoundKind::loop, TrackRole::unknown, {}, {}, {}, 0, {});
    EXPECT_TRUE(SoundRecognizer::shouldHear(item));
    item.heardConfidence = 0.2;
    EXPECT_FALSE(SoundRecognizer::shouldHear(item));
    item.heardConfidence.reset();
    item.kind = SoundKind::preset;
    EXPECT_FALSE(SoundRecognizer::shouldHear(item));
    item.kind = SoundKind::oneShot;
    item.role = TrackRole::pad;
    EXPECT_FALSE(SoundRecognizer::shouldHear(item));
    EXPECT_EQ(SoundRecognizer::labelRoles().size(), 16u);
    EXPECT_EQ(SoundRecognizer::labelRoles().at("open_hat"), TrackRole::openHat);
}

}  // namespace
}  // namespace tavrel
