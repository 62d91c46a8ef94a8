#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The pieces of what we tell the user when Pro Tools stops to set the audio
// device's sample rate: the rate the session's audio has and the programs
// making sound through the device. Nothing here fails.
namespace tavrel::ProToolsSampleRate {

// What callers pass as the most files to open.
inline constexpr int usualFileLimit = 24;

// A program using audio input or output.
struct SoundingProcess {
    int32_t pid = 0;
    std::string name;  // its identifier, else "pid <number>"

    bool operator==(const SoundingProcess&) const = default;
};

// The most common sample rate (Hz) among the first `maxFiles` "wav", "aif"
// and "aiff" files, by name, of the session folder's "Audio Files"; the
// higher rate on a tie. Only headers are read. None when no file gives one.
std::optional<double> audioFilesRate(const std::filesystem::path& sessionFile, int maxFiles);

// The programs recording or playing right now, except those in `leaveOut`,
// in the system's order; none when the system lists no audio programs at all.
std::optional<std::vector<SoundingProcess>> processesUsingDevice(const std::set<int32_t>& leaveOut);

// "Pro Tools stopped to set its audio device's sample rate for this session
// (48 kHz). pid 512 is making sound right now — stop it, then run again."
std::string busyProblem(std::optional<double> rate, const std::vector<std::string>& names);

// 48000 → "48", 44100 → "44.1".
std::string kiloHertzText(double rate);

}  // namespace tavrel::ProToolsSampleRate
