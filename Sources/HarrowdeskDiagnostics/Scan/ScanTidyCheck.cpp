// Checking what the last tidy wrote: the session is read again and every
// written name and colour is looked for in it.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tavrel::app {

namespace {
constexpr std::size_t namesShown = 6;

std::string firstNames(const std::vector<std::string>& names) {
    const auto shown = std::min(names.size(), namesShown);
    return fmt::format("{}", fmt::join(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(shown), ", "));
}
}  // namespace

void ScanViewModel::checkTidy() {
    if (!state_.tidyWritten) return;
    if (state_.isScanning || state_.isPreparing) return;
    const State::Written written = *state_.tidyWritten;
    std::weak_ptr<bool> alive = alive_;
    update([&](State& s) {
        s.isCheckingTidy = true;
        s.tidyCheck.reset();
        s.afterScan = [this, alive, written] {
            if (alive.expired()) return;
            const auto sentence = tidyCheckSentence(state_.lastScan, written);
            update([&](State& st) {
                st.isCheckingTidy = false;
                st.tidyCheck = sentence;
            });
        };
    });
    scan(true);
}

std::string ScanViewModel::tidyCheckSentence(const std::optional<SessionScan>& read, const State::Written& written) {
    if (!read || read->failure) return "The track list could not be read to check it.";
    std::map<std::string, const LiveTrack*> byName;
    for (const auto& track : read->tracks) byName.emplace(track.name, &track);
    // Sets keep their names in code-point order already.
    std::vector<std::string> missing;
    for (const auto& name : written.names)
        if (!byName.contains(name)) missing.push_back(name);
    std::vector<std::string> otherColour;
    for (const auto& [name, colour] : written.colours)
        if (auto it = byName.find(name); it != byName.end() && it->second->color != colour)
            otherColour.push_back(name);
    if (missing.empty() && otherColour.empty())
        return fmt::format("Checked: all {} name(s) and {} colour(s) are as written.", written.names.size(),
                           written.colours.size());
    std::vector<std::string> parts;
    if (!missing.empty()) parts.push_back("not named as written: " + firstNames(missing));
    if (!otherColour.empty()) parts.push_back("not the colour given: " + firstNames(otherColour));
    return fmt::format("Checked: {}. Tidy again to redo them.", fmt::join(parts, "; "));
}

}  // namespace tavrel::app
