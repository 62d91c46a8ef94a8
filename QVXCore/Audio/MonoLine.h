#pragma once

#include "QVXCore/Audio/AudioToMIDI.h"

#include <optional>
#include <vector>

namespace tavrel::MonoLine {

// How a pitch track is cut into notes. The defaults are the only values used.
struct Settings {
    double voiced = 0.3;        // least confidence of a voiced frame
    double jump = 0.8;          // semitones from the note's median that still continue it
    int hold = 4;               // frames off pitch in a row that start a new note
    double rise = 9.0;          // dB over three frames that is a re-attack
    double minLength = 0.08;    // seconds
    int median = 5;             // frames of the median filter
    double fileConfidence = 0.3;  // least median confidence of the loud frames

    bool operator==(const Settings&) const = default;
};

inline constexpr int sampleRate = 16000;

// One value a frame, a frame every 10 ms.
struct PitchTrack {
    std::vector<double> pitches;      // fractional MIDI note numbers
    std::vector<double> confidences;  // 0 to 1
};

// The pitch model ("Models/CrepeTiny.onnx") can be loaded.
bool isAvailable();
// The samples at 16 kHz (unchanged at that rate); none on failure.
std::optional<std::vector<float>> resampleTo16k(const std::vector<float>& samples, int rate);
// None without the model, for no samples, or when a step fails.
std::optional<PitchTrack> pitches(const std::vector<float>& samples, int rate);
// dB of 30 ms windows every 10 ms; empty below 100 Hz or without samples.
std::vector<double> levels(const std::vector<float>& samples, int rate);
std::vector<AudioToMIDI::Note> segment(const std::vector<double>& pitches, const std::vector<double>& confidences,
                                       const std::vector<double>& levels, const Settings& settings = {});
// The engine's notes unchanged unless the file is confidently one line;
// else the line's notes, moved onto the engine's where they sit on its
// overtones.
std::vector<AudioToMIDI::Note> line(const std::vector<double>& pitches, const std::vector<double>& confidences,
                                    const std::vector<double>& levels,
                                    const std::vector<AudioToMIDI::Note>& engineNotes, const Settings& settings = {});
std::vector<AudioToMIDI::Note> glides(const std::vector<AudioToMIDI::Note>& notes, const std::vector<double>& pitches,
                                      const std::vector<double>& levels);

// Forgets the loaded model.
void resetForTests();

}  // namespace tavrel::MonoLine
