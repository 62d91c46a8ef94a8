#include "QVXCore/ProTools/StemTempo.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Audio/MusicAnalysisTempo.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrel::StemTempo {

namespace fs = std::filesystem;

namespace {

bool isRhythmFile(const fs::path& file) {
    const std::string name = Text::lowercased(file.stem().string());
    return std::any_of(rhythmWords.begin(), rhythmWords.end(),
                       [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

// Only the header is read; a file that cannot be opened counts as 0 seconds.
double seconds(const fs::path& file) {
    auto audio = platform::AudioFile::open(file);
    if (!audio || !(audio->sampleRate() > 0)) return 0;
    return static_cast<double>(audio->length()) / audio->sampleRate();
}

std::vector<fs::path> longEnoughLongestFirst(const std::vector<fs::path>& files) {
    std::vector<std::pair<fs::path, double>> measured;
    for (const fs::path& file : files) {
        const double length = seconds(file);
        if (length >= minimumSeconds) measured.emplace_back(file, length);
    }
    std::stable_sort(measured.begin(), measured.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<fs::path> result;
    for (auto& [file, length] : measured) result.push_back(std::move(file));
    return result;
}

}  // namespace

std::vector<std::string> searchNames(const std::vector<fs::path>& files, const std::optional<fs::path>& folder) {
    std::vector<std::string> names;
    for (const fs::path& file : files) names.push_back(file.stem().string());
    if (!folder) return names;
    fs::path current = *folder;
    // "/a/b/" names the folder b.
    if (!current.has_filename() && current.has_relative_path()) current = current.parent_path();
    for (int added = 0; added < 4 && !current.empty(); ++added) {
        if (current == "/" || !current.has_filename()) break;
        names.push_back(current.filename().string());
        current = current.parent_path();
    }
    return names;
}

std::vector<fs::path> candidates(const std::vector<fs::path>& files, int limit) {
    if (limit <= 0) return {};
    std::vector<fs::path> rhythm;
    std::copy_if(files.begin(), files.end(), std::back_inserter(rhythm), isRhythmFile);
    std::vector<fs::path> chosen = longEnoughLongestFirst(rhythm);
    if (chosen.empty()) chosen = longEnoughLongestFirst(files);
    if (chosen.size() > static_cast<std::size_t>(limit)) chosen.resize(static_cast<std::size_t>(limit));
    return chosen;
}

std::optional<double> estimate(const std::vector<fs::path>& files) {
    std::vector<std::pair<double, double>> estimates;
    for (const fs::path& file : candidates(files, maximumFiles)) {
        auto signal = MusicAnalysis::loadSignal(file, listenSeconds);
        if (!signal) continue;
        auto heard = MusicAnalysis::tempo(*signal);
        if (!heard) continue;
        auto folded = fold(heard->bpm);
        if (!folded) continue;
        estimates.emplace_back(*folded, std::max(heard->strength, smallestWeight));
    }
    auto combined = MusicAnalysis::combineTempos(estimates);
    if (!combined) return std::nullopt;
    return roundedToTenth(*combined);
}

std::optional<double> fold(double bpm) {
    if (!std::isfinite(bpm) || !(bpm > 0)) return std::nullopt;
    while (bpm < lowestTempo) bpm *= 2;
    while (bpm >= highestTempo) bpm /= 2;
    return bpm;
}

double roundedToTenth(double bpm) { return std::round(bpm * 10) / 10; }

}  // namespace tavrel::StemTempo
