// A drum model: its sidecar of class names, thresholds and notes, the fixed
// log-frequency filterbank of its input, and its network.
#pragma once

#include "Engine/OrtApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace v2m {

// What a sidecar says. `path` is kept for messages about its classes.
struct DrumSettings {
    std::string path;
    std::vector<std::string> classes;
    std::vector<double> thresholds;
    bool hasGate = false;
    double gateDb = -40.0;
    std::map<std::string, int32_t> outputGm;
    double snareClapBoth = -1.0;  // negative: the snare/clap rule is off
};

// Reads a sidecar's text; `path` names it in messages.
DrumSettings readSidecar(const std::string& text, const std::string& path);

namespace drumSpectrum {
inline constexpr int32_t sampleRate = 44100;
inline constexpr int32_t fftSize = 2048;
inline constexpr int32_t bins = 1024;
inline constexpr int32_t hop = 441;
}  // namespace drumSpectrum

struct Filterbank {
    int32_t bandCount = 0;
    std::vector<double> weights;  // bandCount x 1024, one row per band
    std::vector<double> centres;  // Hz
};

// The same 84 triangular bands for every model.
Filterbank makeFilterbank();

class DrumModel {
public:
    DrumModel(DrumSettings settings, Filterbank filterbank) : settings(std::move(settings)), filterbank(std::move(filterbank)) {}
    ~DrumModel();
    DrumModel(const DrumModel&) = delete;
    DrumModel& operator=(const DrumModel&) = delete;

    // Runs the network on T x bandCount log magnitudes; gives T x C activations.
    std::vector<float> run(std::vector<float>& logspec, int64_t frames);

    DrumSettings settings;
    Filterbank filterbank;
    std::string modelPath;
    OrtMemoryInfo* memory = nullptr;
    OrtSession* session = nullptr;
};

// Loads "<folder>/<name>.json" and "<folder>/<name>.onnx".
std::unique_ptr<DrumModel> loadDrumModel(const std::string& modelsFolder, const std::string& modelName,
                                         int32_t intraOpThreads);

}  // namespace v2m
