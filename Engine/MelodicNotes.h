// Notes from the pitch model's activations: onset-driven notes, the
// strongest-first sweep of what is left, seconds, velocities and the
// loudness filter.
#pragma once

#include "Engine/BasicPitch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v2m {

struct BasicPitchOptions {
    double onsetThreshold = 0.7;
    double frameThreshold = 0.25;
    int32_t minNoteFrames = 11;
    bool dropQuietNotes = false;
    double quietRangeDb = 30.0;
    double quietFloorDb = -57.0;
    int32_t intraOpThreads = 1;
};

struct NoteEvent {
    int32_t startFrame = 0;
    int32_t endFrame = 0;  // exclusive
    int32_t pitch = 0;
    float amplitude = 0.0f;
    bool operator==(const NoteEvent&) const = default;
};

struct NoteRecord {
    double start = 0.0;
    double end = 0.0;
    double pitch = 0.0;
    int32_t velocity = 0;
    bool operator==(const NoteRecord&) const = default;
};

// Pairwise sum in the values' own precision (blocks of 8 partial sums up to 128 values).
float pairwiseSum(const float* values, std::size_t count, std::size_t stride = 1);
double pairwiseSum(const double* values, std::size_t count, std::size_t stride = 1);

// Seconds at which stitched frame f starts in the input.
double frameSeconds(int64_t frame);

std::vector<NoteEvent> extractNotes(const BasicPitchActivations& activations, const BasicPitchOptions& options);
std::vector<NoteRecord> toNoteRecords(const std::vector<NoteEvent>& events);
std::vector<NoteRecord> dropQuiet(const std::vector<NoteRecord>& records, const std::vector<float>& loudnessDb,
                                  const BasicPitchOptions& options);

std::vector<NoteRecord> transcribeMelodic(const std::string& modelPath, const float* samples, std::size_t count,
                                          int32_t sampleRate, const BasicPitchOptions& options,
                                          const Progress& progress, const Cancel& cancel);

}  // namespace v2m
