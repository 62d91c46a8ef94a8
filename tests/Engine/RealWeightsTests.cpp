// The converted pitch model against the package's own JavaScript inference
// (TensorFlow.js on its CPU backend), on synthesized melody and chords.
#include "Engine/BasicPitch.h"

#include "EngineTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

namespace tavrel::test::engine {
namespace {

struct Played {
    double start, length;
    int pitch;
};

// About 20 s at 22050 Hz: a melody, then chords, then the two together.
std::vector<float> melodyAndChords() {
    std::vector<Played> played;
    const int melody[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 67};
    for (int i = 0; i < 16; ++i) played.push_back({0.25 + 0.4 * i, 0.35, melody[i]});
    const int chords[][3] = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {48, 52, 55}, {45, 48, 52}, {50, 53, 57}};
    for (int i = 0; i < 6; ++i)
        for (int pitch : chords[i]) played.push_back({7.0 + 1.0 * i, 0.9, pitch});
    const int tune[] = {76, 74, 72, 71, 72, 74, 76, 79};
    for (int i = 0; i < 8; ++i) {
        played.push_back({13.2 + 0.6 * i, 0.5, tune[i]});
        if (i % 2 == 0)
            for (int pitch : {tune[i] - 24, tune[i] - 17}) played.push_back({13.2 + 0.6 * i, 1.1, pitch});
    }

    const int rate = 22050;
    std::vector<float> x(static_cast<std::size_t>(20.0 * rate), 0.0f);
    for (const Played& p : played) {
        const double frequency = 440.0 * std::pow(2.0, (p.pitch - 69) / 12.0);
        const auto first = static_cast<std::size_t>(p.start * rate);
        const auto count = static_cast<std::size_t>(p.length * rate);
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::min(1.0, t / 0.01) * std::exp(-2.5 * t) * std::min(1.0, (p.length - t) / 0.02);
            double tone = 0;
            for (int h = 1; h <= 4; ++h) tone += std::sin(2 * std::numbers::pi * frequency * h * t) / (h * h);
            x[first + i] += static_cast<float>(0.15 * envelope * tone);
        }
    }
    return x;
}

struct Note {
    double start;
    int pitch;
};

// Same pitch with onsets within 50 ms, each note matched at most once.
double f1(const std::vector<Note>& ours, const std::vector<Note>& theirs) {
    std::vector<bool> taken(theirs.size(), false);
    int matched = 0;
    for (const Note& n : ours) {
        int best = -1;
        for (std::size_t j = 0; j < theirs.size(); ++j)
            if (!taken[j] && theirs[j].pitch == n.pitch && std::abs(theirs[j].start - n.start) <= 0.05 &&
                (best < 0 || std::abs(theirs[j].start - n.start) < std::abs(theirs[best].start - n.start)))
                best = static_cast<int>(j);
        if (best >= 0) {
            taken[static_cast<std::size_t>(best)] = true;
            ++matched;
        }
    }
    if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1.0 : 0.0;
    const double precision = static_cast<double>(matched) / ours.size();
    const double recall = static_cast<double>(matched) / theirs.size();
    return matched == 0 ? 0.0 : 2 * precision * recall / (precision + recall);
}

TEST(EngineRealWeights, AgreesWithThePackagesOwnInference) {
    const std::string node = ENGINE_NODE;
    if (!exists(ENGINE_PITCH_MODEL_PATH)) GTEST_SKIP() << "no converted pitch model at " ENGINE_PITCH_MODEL_PATH;
    if (node.empty() || node.ends_with("NOTFOUND") || !exists(node)) GTEST_SKIP() << "no node for the reference";
    if (!exists(std::string(ENGINE_NPM_DIR) + "/@spotify/basic-pitch") || !exists(std::string(ENGINE_NPM_DIR) + "/@tensorflow/tfjs"))
        GTEST_SKIP() << "no npm packages in " ENGINE_NPM_DIR " (run scripts/install-deps)";
    const std::string problem = loadRealRuntime();
    if (!problem.empty()) GTEST_SKIP() << problem;

    const std::vector<float> samples = melodyAndChords();
    TempDir folder;
    const auto samplesPath = folder / "samples.f32";
    const auto resultPath = folder / "reference.json";
    std::ofstream(samplesPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    const std::string command = "'" + node + "' '" ENGINE_REFERENCE_SCRIPT "' '" ENGINE_NPM_DIR "' '" +
                                samplesPath.string() + "' '" + resultPath.string() + "' > '" +
                                (folder / "reference.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto reference = nlohmann::json::parse(std::ifstream(resultPath));

    // One window through the converted model against the package's graph.
    v2m::BasicPitch model(ENGINE_PITCH_MODEL_PATH, 1);
    std::vector<float> window(43844, 0.0f);
    std::copy(samples.begin(), samples.begin() + (43844 - 3840), window.begin() + 3840);
    const auto ours = model.runWindow(window);
    const auto theirNotes = reference["window"]["notes"].get<std::vector<float>>();
    const auto theirOnsets = reference["window"]["onsets"].get<std::vector<float>>();
    ASSERT_EQ(theirNotes.size(), ours.notes.size());
    ASSERT_EQ(theirOnsets.size(), ours.onsets.size());
    float largest = 0, worst = 0;
    for (std::size_t i = 0; i < ours.notes.size(); ++i) {
        worst = std::max({worst, std::abs(ours.notes[i] - theirNotes[i]), std::abs(ours.onsets[i] - theirOnsets[i])});
        largest = std::max(largest, theirNotes[i]);
    }
    EXPECT_LE(worst, 1e-3f);
    EXPECT_GT(largest, 0.5f);  // the window holds notes

    // The notes of the whole input, with the defaults of each.
    v2mNote* notes = nullptr;
    uint64_t count = 0;
    char error[512] = {};
    ASSERT_EQ(v2mTranscribeMelodic(ENGINE_PITCH_MODEL_PATH, samples.data(), samples.size(), 22050, 0, 0, 0, 0, &notes,
                                   &count, error, sizeof error),
              1)
        << error;
    std::vector<Note> mine;
    for (uint64_t i = 0; i < count; ++i) mine.push_back({notes[i].start, notes[i].pitch});
    v2mFree(notes);
    std::vector<Note> theirs;
    for (const auto& n : reference["notes"]) theirs.push_back({n["start"].get<double>(), n["pitch"].get<int>()});
    EXPECT_GE(theirs.size(), 30u);
    const double score = f1(mine, theirs);
    EXPECT_GE(score, 0.95) << mine.size() << " notes here, " << theirs.size() << " in the reference";
    RecordProperty("f1", std::to_string(score));
    std::printf("%zu notes here, %zu in the reference, F1 %.4f\n", mine.size(), theirs.size(), score);
}

}  // namespace
}  // namespace tavrel::test::engine
