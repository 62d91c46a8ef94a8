#pragma once

#include "QVXCore/Audio/MusicAnalysis.h"

#include <array>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

// The session-key model: "SKey.onnx" in the resources folder, or the file
// QVX_SKEY_MODEL names (taken as given). It reads a mono mix at 22,050 Hz
// ("audio" [1, n], largest magnitude 1) and scores the 24 keys ("keys"
// [1, 24]). Loaded once per process under a lock; a failed load keeps
// nothing, so the next call tries again. Without it every call gives none.
namespace tavrel::KeyModel {

inline constexpr double sampleRate = 22050;
inline constexpr std::size_t shortest = 330'750;   // 15 seconds
inline constexpr std::size_t longest = 2'646'000;  // 120 seconds

// Class c < 12 is major on (c + 9) mod 12; class c >= 12 minor on (c - 1) mod 12.
extern const std::array<std::pair<int, bool>, 24> keyClasses;

bool isAvailable();

// The file's first seconds as mono at 22,050 Hz (libsoxr when the file has
// another rate); none when it cannot be read or converted.
std::optional<std::vector<float>> loadSignal(const std::filesystem::path& file, double maxSeconds);

// Adds the file's audio, scaled to a largest magnitude of 1 and looped to at
// least 15 seconds, into the mix from its start. Files under a second or
// without sound leave the mix unchanged.
void accumulate(std::vector<float>& mix, const std::filesystem::path& file, double maxSeconds);

// Without trailing zeros, but never below 15 seconds.
std::vector<float> trimTrailingZeros(std::vector<float> mix);

// The model's 24 scores; none without a model, for under a second of audio,
// silence or an answer of another size.
std::optional<std::vector<double>> probabilities(const std::vector<float>& mix);

// The best-scoring class as a key (ties to the lower class), the runner-up
// the next; `fromModel` is left to the caller. None unless 24 scores.
std::optional<MusicAnalysis::Key> key(const std::vector<double>& scores);

// Repeats the samples end to end up to exactly `length`.
std::vector<float> looped(const std::vector<float>& samples, std::size_t length);

// Forgets the loaded model (tests).
void resetForTests();

}  // namespace tavrel::KeyModel
