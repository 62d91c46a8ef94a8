// Windows, stitching, loading rules and the loudness curve, on the stand-in
// model through the real runtime.
#include "Engine/BasicPitch.h"

#include "EngineTestSupport.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tavrel::test::engine {
namespace {

using v2m::BasicPitch;

class EngineBasicPitch : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exists(testModel("standin"))) GTEST_SKIP() << "no test models (build with Debian's python3-onnx)";
        const std::string problem = loadRealRuntime();
        if (!problem.empty()) GTEST_SKIP() << problem;
    }
};

// Samples that tell where they came from: sample k is k / 65536.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t k = 0; k < count; ++k) x[k] = static_cast<float>(k) / 65536.0f;
    return x;
}

float note(const v2m::BasicPitchActivations& a, int64_t frame, int64_t bin) {
    return a.noteActivations[static_cast<std::size_t>(frame * 88 + bin)];
}
float onset(const v2m::BasicPitchActivations& a, int64_t frame, int64_t bin) {
    return a.onsetActivations[static_cast<std::size_t>(frame * 88 + bin)];
}

TEST(EngineFraming, FramesAndWindowsForSampleCounts) {
    struct Case {
        int64_t samples, frames, windows;
    };
    const Case cases[] = {
        {0, 0, 0},         {1, 1, 1},           {256, 1, 1},         {257, 2, 1},
        {32324, 127, 1},   {32325, 127, 2},     {36164, 142, 2},     {36165, 143, 2},
        {68488, 269, 2},   {68489, 269, 3},     {72329, 285, 3},     {661500, 2598, 19},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v2m::frameCount(c.samples), c.frames) << c.samples;
        EXPECT_EQ(v2m::windowCount(c.samples), c.windows) << c.samples;
    }
}

TEST_F(EngineBasicPitch, StitchesTheCentresOfTheWindows) {
    struct Case {
        std::size_t samples;
        int64_t frames, windows;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{36164, 142, 2}, Case{36165, 143, 2}}) {
        BasicPitch model(testModel("standin"), 1);
        std::vector<double> reported;
        const auto x = ramp(c.samples);
        const auto a = model.infer(x.data(), x.size(), [&](double f) { reported.push_back(f); }, nullptr);
        EXPECT_EQ(a.frames, c.frames) << c.samples;
        EXPECT_EQ(a.windows, c.windows) << c.samples;
        EXPECT_EQ(a.noteActivations.size(), static_cast<std::size_t>(c.frames * 88));
        // Every window is run, also one that contributes no frame.
        EXPECT_EQ(reported.size(), static_cast<std::size_t>(c.windows)) << c.samples;
        EXPECT_EQ(reported.back(), 1.0);
    }

    BasicPitch model(testModel("standin"), 1);
    const auto x = ramp(36165);
    const auto a = model.infer(x.data(), x.size(), nullptr, nullptr);
    // Frame f, bin b of window i is window row 15 + f, that is input sample
    // i * 36164 - 3840 + (15 + f) * 88 + b (the onsets 15,136 further on).
    for (int64_t b : {0, 7, 87}) {
        EXPECT_EQ(note(a, 0, b), 0.0f) << b;  // before the first sample
        EXPECT_EQ(note(a, 29, b), x[static_cast<std::size_t>(29 * 88 + b - 2520)]) << b;
        EXPECT_EQ(note(a, 141, b), x[static_cast<std::size_t>(9888 + b)]) << b;
        EXPECT_EQ(note(a, 142, b), x[static_cast<std::size_t>(33644 + b)]) << b;
        EXPECT_EQ(onset(a, 0, b), x[static_cast<std::size_t>(12616 + b)]) << b;
        EXPECT_EQ(onset(a, 142, b), 0.0f) << b;  // past the last sample
    }
}

TEST_F(EngineBasicPitch, SamplesThatAreNotFiniteAreSilence) {
    auto x = ramp(36165);
    x[9888 + 3] = std::numeric_limits<float>::quiet_NaN();
    x[9888 + 4] = std::numeric_limits<float>::infinity();
    x[9888 + 5] = -std::numeric_limits<float>::infinity();
    BasicPitch model(testModel("standin"), 1);
    const auto a = model.infer(x.data(), x.size(), nullptr, nullptr);
    EXPECT_EQ(note(a, 141, 2), x[9888 + 2]);
    EXPECT_EQ(note(a, 141, 3), 0.0f);
    EXPECT_EQ(note(a, 141, 4), 0.0f);
    EXPECT_EQ(note(a, 141, 5), 0.0f);
    EXPECT_EQ(note(a, 141, 6), x[9888 + 6]);
}

TEST_F(EngineBasicPitch, LoadingRefusesModelsOutsideTheContract) {
    struct Case {
        const char* model;
        std::string message;  // after the model's path
    };
    const Case cases[] = {
        {"two_inputs", ": expected one input named serving_default_input_2:0"},
        {"wrong_input_name", ": expected one input named serving_default_input_2:0"},
        {"wrong_window", ": input is not [batch, 43844, 1]"},
        {"wrong_channels", ": input is not [batch, 43844, 1]"},
        {"two_dimensions", ": input is not [batch, 43844, 1]"},
        {"no_outputs_named", ": no output named StatefulPartitionedCall:1"},
        {"no_onsets", ": no output named StatefulPartitionedCall:2"},
    };
    for (const Case& c : cases) {
        const std::string path = testModel(c.model);
        try {
            BasicPitch model(path, 1);
            ADD_FAILURE() << c.model << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), path + c.message);
        }
    }
    EXPECT_NO_THROW(BasicPitch(testModel("fixed_batch"), 1));
}

TEST_F(EngineBasicPitch, FilesThatAreNotModelsFailWithTheRuntimesMessage) {
    const std::string garbage = std::string(ENGINE_TEST_MODELS) + "/not-a-model.onnx";
    std::ofstream(garbage) << "this is not a model";
    for (const std::string& path : {std::string("/nonexistent/nmp.onnx"), garbage}) {
        try {
            BasicPitch model(path, 1);
            ADD_FAILURE() << path << " was accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("loading " + path + ": ", 0), 0u) << message;
            EXPECT_GT(message.size(), ("loading " + path + ": ").size()) << message;
        }
    }
}

TEST_F(EngineBasicPitch, OutputsOfTheWrongShapeAreRefusedAtTheFirstWindow) {
    BasicPitch model(testModel("short_output"), 1);
    const std::vector<float> x(1000, 0.1f);
    try {
        model.infer(x.data(), x.size(), nullptr, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "basic-pitch: unexpected output shape");
    }
}

TEST_F(EngineBasicPitch, CancelStopsBeforeAnyWindowAndProgressStopsShortOfTheEnd) {
    const std::vector<float> x(100000, 0.1f);
    int runs = 0;
    EXPECT_THROW(
        {
            try {
                v2m::analysePoly(testModel("standin"), x.data(), x.size(), 22050, 1,
                                 [&](double) { ++runs; }, [] { return true; });
            } catch (const v2m::Cancelled& cancelled) {
                EXPECT_STREQ(cancelled.what(), "transcription cancelled");
                throw;
            }
        },
        v2m::Cancelled);
    EXPECT_EQ(runs, 0);

    std::vector<double> reported;
    const auto analysis = v2m::analysePoly(testModel("standin"), x.data(), x.size(), 44100, 1,
                                           [&](double f) { reported.push_back(f); }, nullptr);
    ASSERT_EQ(reported.size(), 2u);  // 50,000 samples at 22050 Hz: two windows
    EXPECT_DOUBLE_EQ(reported[0], 0.475);
    EXPECT_DOUBLE_EQ(reported[1], 0.95);
    // The loudness curve is measured on the samples given, at their own rate.
    EXPECT_EQ(analysis.loudnessDb.size(), static_cast<std::size_t>((100000 - 1323) / 441 + 1));
}

TEST(EngineLoudness, TenMillisecondCurveOfThirtyMillisecondWindows) {
    struct Case {
        std::size_t samples;
        int32_t rate;
        float level;
        std::size_t values;
        float db;  // every value
    };
    const Case cases[] = {
        {0, 1000, 0.5f, 0, 0},        {500, 99, 0.5f, 0, 0},       {1, 1000, 0.5f, 1, -6.0206f},
        {29, 1000, 0.5f, 1, -6.0206f}, {100, 1000, 0.5f, 8, -6.0206f}, {100, 1000, 0.0f, 8, -240.0f},
        {44100, 44100, 0.1f, 98, -20.0f},
    };
    for (const Case& c : cases) {
        const std::vector<float> x(c.samples, c.level);
        const auto curve = v2m::loudnessCurve(x.data(), x.size(), c.rate);
        ASSERT_EQ(curve.size(), c.values) << c.samples << " at " << c.rate;
        for (float v : curve) EXPECT_NEAR(v, c.db, 1e-3) << c.samples << " at " << c.rate;
    }
    // A single sample is its own level; the last window may be short.
    const std::vector<float> x = {0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(v2m::loudnessCurve(x.data() + 2, 1, 1000)[0], 0.0, 1e-6);
    std::vector<float> y(35, 0.0f);
    y[34] = 1.0f;
    const auto curve = v2m::loudnessCurve(y.data(), y.size(), 1000);
    ASSERT_EQ(curve.size(), 1u);  // (35 - 30) / 10 + 1
    EXPECT_NEAR(curve[0], -240.0f, 1e-3);  // the loud sample is past the only window
}

}  // namespace
}  // namespace tavrel::test::engine
