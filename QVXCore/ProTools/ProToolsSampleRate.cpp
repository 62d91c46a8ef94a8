#include "QVXCore/ProTools/ProToolsSampleRate.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/SoundingProcesses.h"
#include "QVXCore/ProTools/ProToolsMusic.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace tavrel::ProToolsSampleRate {

namespace fs = std::filesystem;

std::optional<double> audioFilesRate(const fs::path& sessionFile, int maxFiles) {
    std::vector<std::pair<std::string, fs::path>> files;  // composed name, path
    for (auto& entry : ProToolsMusic::folderEntries(sessionFile.parent_path() / "Audio Files")) {
        const std::string name = entry.path.filename().string();
        const auto extension = ProToolsMusic::lowercaseExtension(entry.path);
        if (name.starts_with('.')) continue;
        if (extension != "wav" && extension != "aif" && extension != "aiff") continue;
        files.emplace_back(Text::nfc(name), std::move(entry.path));
    }
    // Code-point order of the names (UTF-8 bytes compare alike), not the browser's.
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (maxFiles < 0) maxFiles = 0;
    if (files.size() > static_cast<std::size_t>(maxFiles)) files.resize(static_cast<std::size_t>(maxFiles));

    std::map<double, int> counts;
    for (const auto& [name, path] : files) {
        const auto file = platform::AudioFile::open(path);
        if (!file) continue;
        const double rate = file->sampleRate();
        if (std::isfinite(rate) && rate > 0) ++counts[rate];
    }
    std::optional<double> best;
    int bestCount = 0;
    // Ascending rates: a later rate with the same count is the higher one.
    for (const auto& [rate, count] : counts) {
        if (count >= bestCount) {
            best = rate;
            bestCount = count;
        }
    }
    return best;
}

std::optional<std::vector<SoundingProcess>> processesUsingDevice(const std::set<int32_t>& leaveOut) {
    const auto processes = platform::soundingProcesses().processList();
    if (!processes || processes->empty()) return std::nullopt;
    std::vector<SoundingProcess> sounding;
    for (const auto& process : *processes) {
        if (!process.runningInput && !process.runningOutput) continue;
        if (leaveOut.contains(process.pid)) continue;
        std::string name = process.bundleIdentifier.value_or("");
        if (name.empty()) name = fmt::format("pid {}", process.pid);
        sounding.push_back({process.pid, std::move(name)});
    }
    return sounding;
}

std::string kiloHertzText(double rate) {
    if (std::fmod(rate, 1000.0) == 0) return fmt::format("{:.0f}", rate / 1000.0 + 0.0);  // + 0.0: never "-0"
    return fmt::format("{:.1f}", rate / 1000.0);
}

std::string busyProblem(std::optional<double> rate, const std::vector<std::string>& names) {
    std::string text = "Pro Tools stopped to set its audio device's sample rate for this session";
    if (rate) text += fmt::format(" ({} kHz)", kiloHertzText(*rate));
    text += ".";
    if (!names.empty()) {
        text += fmt::format(" {} {} making sound right now \u2014 stop it, then run again.", fmt::join(names, ", "),
                            names.size() == 1 ? "is" : "are");
    }
    return text;
}

}  // namespace tavrel::ProToolsSampleRate
