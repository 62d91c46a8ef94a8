// The plain functions the library exports.
#include "Engine/DrumAnalysis.h"
#include "Engine/MelodicNotes.h"
#include "Engine/Resample.h"
#include "Engine/Runtime.h"
#include "Engine/v2m.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace v2m {
namespace {

// Hands out records as a malloc'ed array, never null on success.
int32_t handOut(const std::vector<NoteRecord>& records, v2mNote** notesOut, uint64_t* countOut) {
    *countOut = records.size();
    const std::size_t bytes = sizeof(v2mNote) * (records.empty() ? 1 : records.size());
    auto* notes = static_cast<v2mNote*>(std::malloc(bytes));
    if (notes == nullptr) return 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        notes[i] = v2mNote{records[i].start, records[i].end, static_cast<int32_t>(std::round(records[i].pitch)),
                           records[i].velocity};
    *notesOut = notes;
    return 1;
}

// Drum models by "<folder>/<name>", kept until exit; used under the engine lock.
std::map<std::string, std::unique_ptr<DrumModel>>& drumModelCache() {
    static std::map<std::string, std::unique_ptr<DrumModel>> cache;
    return cache;
}

}  // namespace
}  // namespace v2m

extern "C" {

int32_t v2mLoadRuntime(const char* path, char* errorBuffer, int32_t errorLength) {
    std::lock_guard guard(v2m::engineLock());
    if (const auto failure = v2m::loadRuntime(path)) {
        v2m::copyMessage(*failure, errorBuffer, errorLength);
        return 0;
    }
    return 1;
}

int32_t v2mTranscribeMelodic(const char* modelPath, const float* samples, uint64_t count, int32_t sampleRate,
                             int32_t dropQuietNotes, int32_t minNoteFrames, double onsetThreshold,
                             double frameThreshold, v2mNote** notesOut, uint64_t* countOut, char* errorBuffer,
                             int32_t errorLength) {
    if (!v2m::runtimeLoaded()) {
        v2m::copyMessage("ONNX Runtime not loaded", errorBuffer, errorLength);
        return 0;
    }
    try {
        v2m::BasicPitchOptions options;
        if (onsetThreshold > 0) options.onsetThreshold = onsetThreshold;
        if (frameThreshold > 0) options.frameThreshold = frameThreshold;
        if (minNoteFrames > 0) options.minNoteFrames = minNoteFrames;
        options.dropQuietNotes = dropQuietNotes != 0;
        const auto records = v2m::transcribeMelodic(modelPath, samples, static_cast<std::size_t>(count), sampleRate,
                                                    options, nullptr, nullptr);
        return v2m::handOut(records, notesOut, countOut);
    } catch (const std::exception& error) {
        v2m::copyMessage(error.what(), errorBuffer, errorLength);
        return 0;
    }
}

int32_t v2mTranscribeDrums(const char* modelsFolder, const char* modelName, const float* samples, uint64_t count,
                           int32_t sampleRate, int32_t snapToBars, double tempo, int32_t gate, v2mNote** hitsOut,
                           uint64_t* countOut, double* tempoOut, int32_t* barsOut, char* errorBuffer,
                           int32_t errorLength) {
    if (!v2m::runtimeLoaded()) {
        v2m::copyMessage("ONNX Runtime not loaded", errorBuffer, errorLength);
        return 0;
    }
    // The message is copied out after the lock is released.
    std::optional<std::string> failure;
    {
        std::lock_guard guard(v2m::engineLock());
        try {
            const std::string name = modelName != nullptr ? modelName : "drums_tcn_v1";
            auto& model = v2m::drumModelCache()[std::string(modelsFolder) + "/" + name];
            if (!model) model = v2m::loadDrumModel(modelsFolder, name, 1);

            std::vector<float> resampled;
            const float* input = samples;
            std::size_t length = static_cast<std::size_t>(count);
            if (sampleRate != v2m::drumSpectrum::sampleRate) {
                resampled = v2m::resample(samples, length, sampleRate, v2m::drumSpectrum::sampleRate);
                input = resampled.data();
                length = resampled.size();
            }
            v2m::DrumOptions options;
            options.tempo = tempo;
            options.snapToBars = snapToBars != 0;
            options.gate = gate != 0;
            const v2m::DrumAnalysis analysis = v2m::analyseDrums(*model, input, length, options, nullptr, nullptr);
            if (tempoOut != nullptr) *tempoOut = analysis.tempo;
            if (barsOut != nullptr) *barsOut = analysis.bars;
            return v2m::handOut(v2m::drumNotes(analysis, 0.05), hitsOut, countOut);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    v2m::copyMessage(*failure, errorBuffer, errorLength);
    return 0;
}

void v2mFree(void* pointer) { std::free(pointer); }

}  // extern "C"
