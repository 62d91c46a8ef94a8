// The key model's mix, its scores and its loading, on a stand-in model.

#include "TestSupport/AudioFixtures.h"
#include "AudioModelsSupport.h"
#include "QVXCore/Audio/KeyModel.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// A resources folder with the build's runtime; the stand-in key model is
// put in by the tests that want it.
class KeyModelResources : public ::testing::Test {
protected:
    void SetUp() override {
        KeyModel::resetForTests();
        runtime = buildRuntime();
        model = standInModel("SKey");
        fs::create_directories(dir / "Frameworks");
        if (runtime) fs::create_symlink(*runtime, dir / "Frameworks" / "libonnxruntime.so.1");
    }
    void TearDown() override { KeyModel::resetForTests(); }
    bool haveModel() const { return runtime && model; }
    void installModel() const { fs::copy_file(*model, dir / "SKey.onnx"); }

    TempDir dir;
    ScopedEnvironment resources{"QVX_A2M_RESOURCES", dir.path().string()};
    ScopedEnvironment named{"QVX_SKEY_MODEL", std::nullopt};
    std::optional<fs::path> runtime, model;
};

TEST_F(KeyModelResources, ShortClipsLoopToFifteenSeconds) {
    for (int seconds : {5, 4}) {
        const fs::path file = dir / ("clip" + std::to_string(seconds) + ".wav");
        ASSERT_TRUE(writeAudio(file, audioFormat(22050, 1), seconds * 22050, sine(0.25, 330, 22050)));
        std::vector<float> mix;
        KeyModel::accumulate(mix, file, 120);
        ASSERT_EQ(mix.size(), 330'750u) << seconds;
        // Scaled to a largest magnitude of 1 and repeated end to end.
        const std::size_t length = static_cast<std::size_t>(seconds) * 22050;
        EXPECT_NEAR(*std::max_element(mix.begin(), mix.end()), 1.0, 1e-3);
        EXPECT_FLOAT_EQ(mix[length + 1234], mix[1234]);
        // A second file adds into the same samples.
        const float before = mix[1000];
        KeyModel::accumulate(mix, file, 120);
        EXPECT_EQ(mix.size(), 330'750u);
        EXPECT_FLOAT_EQ(mix[1000], 2 * before);
    }
}

TEST_F(KeyModelResources, FilesAreMixedToMonoAndConvertedTo22050) {
    const fs::path file = dir / "stereo.wav";
    // Left and right in opposite sign cancel in the mono mix.
    ASSERT_TRUE(writeAudio(file, audioFormat(48000, 2), 48000 * 2, [](int64_t i, int c) {
        const float s = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 48000));
        return c == 0 ? s : -s;
    }));
    auto silent = KeyModel::loadSignal(file, 120);
    ASSERT_TRUE(silent);
    EXPECT_NEAR(static_cast<double>(silent->size()), 2 * 22050, 2);
    EXPECT_LT(*std::max_element(silent->begin(), silent->end()), 1e-4f);
    std::vector<float> mix;
    KeyModel::accumulate(mix, file, 120);
    EXPECT_TRUE(mix.empty());

    const fs::path tone = dir / "tone.wav";
    ASSERT_TRUE(writeAudio(tone, audioFormat(44100, 1), 44100, sine(0.5, 440, 44100)));
    auto converted = KeyModel::loadSignal(tone, 120);
    ASSERT_TRUE(converted);
    EXPECT_NEAR(static_cast<double>(converted->size()), 22050, 2);
    EXPECT_NEAR((*converted)[11025], 0.5 * std::sin(2 * M_PI * 440 * 11025 / 22050.0), 0.01);
    EXPECT_EQ(KeyModel::loadSignal(dir / "missing.wav", 120), std::nullopt);
    EXPECT_EQ(KeyModel::loadSignal(tone, 0), std::nullopt);
}

TEST(KeyModel, TrailingZerosAreTrimmedDownToFifteenSeconds) {
    struct Case {
        std::size_t length, soundUntil, trimmed;
    };
    for (const Case& c : {Case{400'000, 350'000, 350'000}, Case{340'000, 330'750, 330'750},
                          Case{340'000, 1000, 330'750}, Case{340'000, 340'000, 340'000},
                          Case{330'750, 100, 330'750}, Case{1000, 10, 1000}}) {
        std::vector<float> mix(c.length, 0.0f);
        std::fill(mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(c.soundUntil), 0.5f);
        EXPECT_EQ(KeyModel::trimTrailingZeros(mix).size(), c.trimmed) << c.length << " " << c.soundUntil;
    }
}

TEST(KeyModel, ScoresBecomeAKeyWithARunnerUp) {
    std::vector<double> scores(24, 0.01);
    scores[3] = 0.6;
    scores[22] = 0.3;
    const auto key = KeyModel::key(scores);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name(), "C major");
    EXPECT_EQ(key->runnerUpName(), "A minor");
    EXPECT_DOUBLE_EQ(key->strength, 0.6);
    EXPECT_DOUBLE_EQ(key->margin, 0.3);
    EXPECT_FALSE(key->fromModel);

    // A tie goes to the lower class, with no margin.
    std::vector<double> tied(24, 0.0);
    tied[12] = tied[0] = 0.5;
    const auto first = KeyModel::key(tied);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "A major");
    EXPECT_EQ(first->runnerUpName(), "B minor");
    EXPECT_EQ(first->margin, 0);

    EXPECT_EQ(KeyModel::key(std::vector<double>(23, 0.1)), std::nullopt);
    std::vector<double> broken(24, 0.1);
    broken[5] = std::nan("");
    EXPECT_EQ(KeyModel::key(broken), std::nullopt);
    EXPECT_EQ(KeyModel::keyClasses[11], std::pair(8, false));
    EXPECT_EQ(KeyModel::keyClasses[23], std::pair(10, true));
}

TEST_F(KeyModelResources, TheStandInScoresAnyLength) {
    if (!haveModel()) GTEST_SKIP() << "no ONNX Runtime or stand-in models in the build";
    EXPECT_FALSE(KeyModel::isAvailable());
    installModel();
    ASSERT_TRUE(KeyModel::isAvailable());
    std::vector<float> mix(30'000);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const auto scores = KeyModel::probabilities(mix);
    ASSERT_TRUE(scores);
    EXPECT_EQ(KeyModel::key(*scores)->name(), "C major");
    EXPECT_TRUE(KeyModel::probabilities(std::vector<float>(3'000'000, 0.5f)));
    // Under a second, or silent: nothing asked.
    EXPECT_EQ(KeyModel::probabilities(std::vector<float>(22'049, 0.5f)), std::nullopt);
    EXPECT_EQ(KeyModel::probabilities(std::vector<float>(40'000, 1e-4f)), std::nullopt);
}

TEST_F(KeyModelResources, AMissingNamedModelIsTriedAgain) {
    if (!haveModel()) GTEST_SKIP() << "no ONNX Runtime or stand-in models in the build";
    installModel();  // present in the resources, but the variable wins
    const fs::path named = dir / "elsewhere" / "Key.onnx";
    ScopedEnvironment variable("QVX_SKEY_MODEL", named.string());
    EXPECT_FALSE(KeyModel::isAvailable());
    EXPECT_FALSE(KeyModel::isAvailable());
    fs::create_directories(named.parent_path());
    fs::copy_file(*model, named);
    EXPECT_TRUE(KeyModel::isAvailable());
}

}  // namespace
}  // namespace tavrel::test
