// The drum pipeline: spectrum, model, peaks with drum families, levels and
// velocities, tempo and phase; and the hits as note records.
#pragma once

#include "Engine/BasicPitch.h"
#include "Engine/DrumModel.h"
#include "Engine/MelodicNotes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace v2m {

struct DrumOptions {
    double tempo = 0.0;  // used instead of an estimate when above 0
    bool snapToBars = false;
    bool gate = false;
};

struct DrumEvent {
    double time = 0.0;
    int32_t classIndex = 0;
    int32_t velocity = 0;
    double levelDb = 0.0;
};

struct DrumAnalysis {
    std::vector<std::string> classes;
    std::vector<int32_t> gmNotes;
    std::vector<DrumEvent> events;
    double tempo = 0.0;
    int32_t bars = 0;
    double phase = 0.0;
};

using PeakLists = std::vector<std::vector<int32_t>>;

// Frames of 10 ms centred on every 441st sample.
int64_t drumFrameCount(std::size_t count);

// T x bandCount filtered magnitudes.
std::vector<double> drumSpectrogram(const Filterbank& bank, const float* samples, std::size_t count);

// Per-class peaks of T x C activations, one winner per close family hit and
// the snare/clap rule.
PeakLists drumPeaks(const DrumSettings& settings, const std::vector<float>& activations, int64_t frames);

// Hit times, levels in the family bands, the gate and velocities, sorted.
std::vector<DrumEvent> drumEvents(const DrumSettings& settings, const Filterbank& bank,
                                  const std::vector<double>& bands, const std::vector<float>& activations,
                                  int64_t frames, const PeakLists& peaks, bool gate);

// The interpolated 95th percentile of at least one value.
double percentile95(std::vector<double> values);

// The tempo at which `count` samples at 44100 Hz last a whole number of
// 4/4 bars, within 2 % of the estimate, with that number; else the estimate and 0.
std::pair<double, int32_t> barSnap(double estimate, std::size_t count);

// Fills tempo, bars and phase of an analysis whose events are made.
void drumTempo(DrumAnalysis& analysis, const std::vector<float>& activations, int64_t frames, std::size_t count,
               const DrumOptions& options);

DrumAnalysis analyseDrums(DrumModel& model, const float* samples, std::size_t count, const DrumOptions& options,
                          const Progress& progress, const Cancel& cancel);

std::vector<NoteRecord> drumNotes(const DrumAnalysis& analysis, double hitLength);

}  // namespace v2m
