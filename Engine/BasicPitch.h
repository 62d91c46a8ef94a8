// The pitch model: loading and checking it, windowed inference over audio at
// 22050 Hz, and the loudness curve of the input.
#pragma once

#include "Engine/OrtApi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace v2m {

using Progress = std::function<void(double)>;
using Cancel = std::function<bool()>;

namespace pitchModel {
inline constexpr int32_t sampleRate = 22050;
inline constexpr int64_t windowLength = 43844;
inline constexpr int64_t windowHop = 36164;
inline constexpr int64_t leadIn = 3840;
inline constexpr int64_t framesPerWindow = 172;
inline constexpr int64_t keptFrames = 142;
inline constexpr int64_t firstKeptRow = 15;
inline constexpr int64_t frameHop = 256;
inline constexpr int64_t bins = 88;
inline constexpr const char* inputName = "serving_default_input_2:0";
inline constexpr const char* notesName = "StatefulPartitionedCall:1";
inline constexpr const char* onsetsName = "StatefulPartitionedCall:2";
}  // namespace pitchModel

struct BasicPitchActivations {
    int64_t frames = 0;   // F
    int64_t windows = 0;  // W
    std::vector<float> noteActivations;   // F x 88, row-major by frame
    std::vector<float> onsetActivations;  // F x 88
};

struct PolyAnalysis {
    BasicPitchActivations activations;
    std::vector<float> loudnessDb;  // one value per 10 ms of the input
};

// Stitched frames and model windows for n samples at 22050 Hz.
int64_t frameCount(int64_t samples);
int64_t windowCount(int64_t samples);

// 20·log10 RMS over 30 ms windows every 10 ms.
std::vector<float> loudnessCurve(const float* samples, std::size_t count, int32_t sampleRate);

class BasicPitch {
public:
    BasicPitch(const std::string& modelPath, int32_t intraOpThreads);
    ~BasicPitch();
    BasicPitch(const BasicPitch&) = delete;
    BasicPitch& operator=(const BasicPitch&) = delete;

    // The model's raw output for one 43844-sample window: 172 x 88 note and
    // onset activations.
    struct WindowOutput {
        std::vector<float> notes;
        std::vector<float> onsets;
    };
    WindowOutput runWindow(std::vector<float>& window);

    BasicPitchActivations infer(const float* samples, std::size_t count, const Progress& progress,
                                const Cancel& cancel);

    const std::vector<std::string>& outputNames() const { return outputNames_; }

private:
    void release();

    OrtMemoryInfo* memory_ = nullptr;
    OrtSession* session_ = nullptr;
    std::vector<std::string> outputNames_;
};

PolyAnalysis analysePoly(const std::string& modelPath, const float* samples, std::size_t count, int32_t sampleRate,
                         int32_t intraOpThreads, const Progress& progress, const Cancel& cancel);

}  // namespace v2m
