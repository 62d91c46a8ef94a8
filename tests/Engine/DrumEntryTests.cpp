// Drum transcription through the exported function, with the stand-in drum
// model and the real runtime.
#include "Engine/DrumAnalysis.h"

#include "EngineTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::test::engine {
namespace {

namespace fs = std::filesystem;

const std::string drumsFolder = std::string(ENGINE_TEST_MODELS) + "/drums";

class EngineDrums : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exists(drumsFolder + "/drums_tcn_v1.onnx")) GTEST_SKIP() << "no test models (build with Debian's python3-onnx)";
        const std::string problem = loadRealRuntime();
        if (!problem.empty()) GTEST_SKIP() << problem;
        unsetenv("V2M_PROFILE");
    }
    void TearDown() override { unsetenv("V2M_PROFILE"); }

    // A folder of its own, so the process-wide model cache starts empty for it.
    fs::path freshFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path folder = fs::temp_directory_path() / (std::string("drums-") + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }
    static void copyStandIn(const fs::path& folder) {
        for (const char* ext : {".onnx", ".json"})
            fs::copy_file(drumsFolder + "/drums_tcn_v1" + ext, folder / (std::string("drums_tcn_v1") + ext),
                          fs::copy_options::overwrite_existing);
    }

    struct Result {
        int32_t ok = 0;
        std::vector<v2mNote> hits;
        double tempo = -1;
        int32_t bars = -1;
        std::string error;
    };
    static Result transcribe(const std::string& folder, const char* name, const std::vector<float>& samples,
                             int32_t rate, double tempo = 0, int32_t snap = 0) {
        Result r;
        v2mNote* hits = nullptr;
        uint64_t count = 0;
        char error[512] = {};
        r.ok = v2mTranscribeDrums(folder.c_str(), name, samples.data(), samples.size(), rate, snap, tempo, 0, &hits,
                                  &count, &r.tempo, &r.bars, error, sizeof error);
        if (r.ok == 1) {
            r.hits.assign(hits, hits + count);
            v2mFree(hits);
        }
        r.error = error;
        return r;
    }
};

// Clicks every half second (120 beats per minute) for `seconds`.
std::vector<float> clicks(int32_t rate, int seconds) {
    std::vector<float> x(static_cast<std::size_t>(rate) * seconds, 0.0f);
    for (std::size_t at = rate / 4; at < x.size(); at += rate / 2) x[at] = 100.0f;
    return x;
}

std::vector<double> kicks(const std::vector<v2mNote>& hits) {
    std::vector<double> out;
    for (const auto& h : hits)
        if (h.pitch == 36) out.push_back(h.start);
    return out;
}

TEST_F(EngineDrums, OneKickPerClickAtEitherRate) {
    for (const int32_t rate : {44100, 48000}) {
        const auto r = transcribe(drumsFolder, nullptr, clicks(rate, 4), rate);
        ASSERT_EQ(r.ok, 1) << r.error;
        const auto times = kicks(r.hits);
        ASSERT_EQ(times.size(), 8u) << rate;
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.25 + 0.5 * i, 0.01) << rate;
        EXPECT_EQ(r.tempo, 120.0) << rate;
        EXPECT_EQ(r.bars, 0);
    }
    // At 44100 Hz the samples are used as they are: clicks on frame centres
    // land on them but for rounding.
    const auto exact = transcribe(drumsFolder, nullptr, clicks(44100, 4), 44100);
    EXPECT_NEAR(kicks(exact.hits).front(), 0.25, 1e-4);
}

TEST_F(EngineDrums, CallersTempoAndBarSnap) {
    const auto given = transcribe(drumsFolder, "drums_tcn_v1", clicks(44100, 4), 44100, 97.0, 1);
    ASSERT_EQ(given.ok, 1) << given.error;
    EXPECT_EQ(given.tempo, 97.0);
    EXPECT_EQ(given.bars, 0);
    const auto snapped = transcribe(drumsFolder, "drums_tcn_v1", clicks(44100, 4), 44100, 0.0, 1);
    EXPECT_EQ(snapped.tempo, 120.0);  // 4 s at 120 is exactly 2 bars
    EXPECT_EQ(snapped.bars, 2);
}

TEST_F(EngineDrums, ModelIsLoadedOnceAndRetriedAfterAFailure) {
    const fs::path folder = freshFolder();
    const auto missing = transcribe(folder.string(), nullptr, clicks(44100, 1), 44100);
    EXPECT_EQ(missing.ok, 0);
    EXPECT_EQ(missing.error, "cannot read " + folder.string() + "/drums_tcn_v1.json");
    copyStandIn(folder);
    EXPECT_EQ(transcribe(folder.string(), nullptr, clicks(44100, 1), 44100).ok, 1);
    fs::remove_all(folder);  // the cached model serves without its files
    const auto cached = transcribe(folder.string(), "drums_tcn_v1", clicks(44100, 1), 44100);
    EXPECT_EQ(cached.ok, 1) << cached.error;
}

TEST_F(EngineDrums, OutputOfAnotherShapeIsRefused) {
    const auto r = transcribe(drumsFolder, "wrong_output", clicks(44100, 1), 44100);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.error, drumsFolder + "/wrong_output.onnx: output \"onset\" is [1, 101, 2], not [1, 101, 3] floats");
}

TEST_F(EngineDrums, NoSamplesGiveNoHits) {
    const auto r = transcribe(drumsFolder, nullptr, {}, 44100);
    ASSERT_EQ(r.ok, 1) << r.error;
    EXPECT_TRUE(r.hits.empty());
    EXPECT_EQ(r.tempo, 0.0);
    EXPECT_EQ(transcribe(drumsFolder, nullptr, clicks(44100, 1), 0).error, "resample: rates must be positive");
}

TEST_F(EngineDrums, ProfileLinesOnlyWhenAsked) {
    const auto samples = clicks(44100, 1);
    ::testing::internal::CaptureStderr();
    transcribe(drumsFolder, nullptr, samples, 44100);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    setenv("V2M_PROFILE", "", 1);
    ::testing::internal::CaptureStderr();
    transcribe(drumsFolder, nullptr, samples, 44100);
    const std::string text = ::testing::internal::GetCapturedStderr();
    std::size_t at = 0;
    int lines = 0;
    for (const char* stage : {"spectrum    ", "model       ", "peaks+family", "gate+velocity", "tempo+phase "}) {
        const std::size_t found = text.find("  " + std::string(stage) + " ", at);
        ASSERT_NE(found, std::string::npos) << stage << " in\n" << text;
        at = found + 1;
        ++lines;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines);
    EXPECT_NE(text.find(" ms\n"), std::string::npos);
}

}  // namespace
}  // namespace tavrel::test::engine
