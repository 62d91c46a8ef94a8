// One 30 s input through v2mTranscribeMelodic and through the pitch model's
// JavaScript reference (TensorFlow.js, CPU backend, run once by node, which
// times itself) in one run: both times and their ratio. The reference's time
// leaves out its model loading; the engine's includes it, since each call
// loads its own session. The goal is at least 10 times the reference's speed.
#include "BenchTiming.h"

#include "Engine/v2m.h"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Chords under a melody, 30 s at 22050 Hz.
std::vector<float> input() {
    const int rate = 22050;
    std::vector<float> x(static_cast<std::size_t>(30 * rate), 0.0f);
    auto play = [&](double start, double length, int pitch, double level) {
        const double frequency = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
        const auto first = static_cast<std::size_t>(start * rate);
        const auto count = std::min(static_cast<std::size_t>(length * rate), x.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::min(1.0, t / 0.01) * std::exp(-2.0 * t) * std::min(1.0, (length - t) / 0.02);
            double tone = 0;
            for (int h = 1; h <= 4; ++h) tone += std::sin(2 * std::numbers::pi * frequency * h * t) / (h * h);
            x[first + i] += static_cast<float>(level * envelope * tone);
        }
    };
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    const int roots[] = {48, 53, 55, 45};
    for (int bar = 0; bar < 14; ++bar) {
        const int root = roots[bar % 4];
        for (int pitch : {root, root + 4, root + 7}) play(0.2 + 2.0 * bar, 1.9, pitch, 0.08);
        for (int beat = 0; beat < 4; ++beat) play(0.2 + 2.0 * bar + 0.5 * beat, 0.45, scale[(bar * 3 + beat) % 8], 0.15);
    }
    return x;
}

}  // namespace

int main() {
    int runs = 3;  // the engine's median counts
    if (const char* asked = std::getenv("TAVREL_BENCH_RUNS"); asked && std::atoi(asked) > 0) runs = std::atoi(asked);
    const std::string node = ENGINE_NODE;
    if (!std::filesystem::exists(ENGINE_PITCH_MODEL_PATH) || !std::filesystem::exists(ENGINE_RUNTIME_PATH)) {
        fmt::print(stderr, "needs {} and {} (run scripts/install-deps, then build)\n", ENGINE_RUNTIME_PATH,
                   ENGINE_PITCH_MODEL_PATH);
        return 1;
    }
    if (node.empty() || !std::filesystem::exists(node)) {
        fmt::print(stderr, "needs node for the reference\n");
        return 1;
    }
    char error[512] = {};
    if (v2mLoadRuntime(ENGINE_RUNTIME_PATH, error, sizeof error) != 1) {
        fmt::print(stderr, "loading the runtime: {}\n", error);
        return 1;
    }

    const std::vector<float> samples = input();
    std::vector<double> times;
    uint64_t noteCount = 0;
    for (int run = 0; run <= runs; ++run) {  // the first run warms up
        v2mNote* notes = nullptr;
        int32_t ok = 0;
        const double seconds = tavrel::bench::secondsOf([&] {
            ok = v2mTranscribeMelodic(ENGINE_PITCH_MODEL_PATH, samples.data(), samples.size(), 22050, 0, 0, 0, 0,
                                      &notes, &noteCount, error, sizeof error);
        });
        if (ok != 1) {
            fmt::print(stderr, "transcription failed: {}\n", error);
            return 1;
        }
        v2mFree(notes);
        if (run > 0) times.push_back(seconds);
    }

    const auto folder = std::filesystem::temp_directory_path() / fmt::format("tavrel-engine-bench-{}", getpid());
    std::filesystem::create_directories(folder);
    const auto samplesPath = folder / "samples.f32";
    const auto resultPath = folder / "reference.json";
    std::ofstream(samplesPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    const std::string command = fmt::format("'{}' '{}' '{}' '{}' '{}' > '{}' 2>&1", node, ENGINE_REFERENCE_SCRIPT,
                                            ENGINE_NPM_DIR, samplesPath.string(), resultPath.string(),
                                            (folder / "reference.log").string());
    const int status = std::system(command.c_str());
    std::stringstream json;
    json << std::ifstream(resultPath).rdbuf();
    std::filesystem::remove_all(folder);
    // The reference writes its time as "seconds":<number>.
    const std::string text = json.str();
    const auto at = text.rfind("\"seconds\":");
    if (status != 0 || at == std::string::npos) {
        fmt::print(stderr, "the JavaScript reference failed ({})\n", command);
        return 1;
    }
    const double reference = std::strtod(text.c_str() + at + 10, nullptr);

    fmt::print("30 s at 22050 Hz: {} notes; goal: a ratio of at least 10\n", noteCount);
    tavrel::bench::report({reference, tavrel::bench::median(times)}, "TensorFlow.js reference (node, CPU)",
                          "v2mTranscribeMelodic");
    return 0;
}
