// The engine's plain functions: the only symbols the library exports.
#pragma once

#include <cstdint>

#define V2M_EXPORT __attribute__((visibility("default")))

extern "C" {

// One note or drum hit, 24 bytes with no gaps.
struct v2mNote {
    double start;    // seconds from the first sample
    double end;      // seconds
    int32_t pitch;   // MIDI note number
    int32_t velocity;  // 1 to 127
};
static_assert(sizeof(v2mNote) == 24);

// Loads ONNX Runtime from `path` once per process. 1 on success, 0 with the
// reason in the error buffer.
V2M_EXPORT int32_t v2mLoadRuntime(const char* path, char* errorBuffer, int32_t errorLength);

// Turns mono audio into notes with the pitch model at `modelPath`. Thresholds
// and the shortest note are used only when above 0. On success `*notesOut`
// is an array the caller frees with v2mFree, also when `*countOut` is 0.
V2M_EXPORT int32_t v2mTranscribeMelodic(const char* modelPath, const float* samples, uint64_t count,
                                        int32_t sampleRate, int32_t dropQuietNotes, int32_t minNoteFrames,
                                        double onsetThreshold, double frameThreshold, v2mNote** notesOut,
                                        uint64_t* countOut, char* errorBuffer, int32_t errorLength);

// Turns a drum recording into hits with the drum model "<modelsFolder>/<name>"
// (null: "drums_tcn_v1"). A tempo above 0 is used instead of an estimate;
// `tempoOut` and `barsOut` may be null. Hits are freed with v2mFree.
V2M_EXPORT int32_t v2mTranscribeDrums(const char* modelsFolder, const char* modelName, const float* samples,
                                      uint64_t count, int32_t sampleRate, int32_t snapToBars, double tempo,
                                      int32_t gate, v2mNote** hitsOut, uint64_t* countOut, double* tempoOut,
                                      int32_t* barsOut, char* errorBuffer, int32_t errorLength);

// Releases an array handed out by a transcription; null is allowed.
V2M_EXPORT void v2mFree(void* pointer);

}  // extern "C"
