#include "Sources/HarrowdeskDiagnostics/Scan/NamingStyle.h"

#include "QVXCore/Naming/NameFormat.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/SuggestionEngine.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>

namespace tavrel::app {

namespace NamingStyle {

std::optional<std::string> unknownTokenLine(const std::string& format) {
    const auto unknown = NameFormat::unknownPlaceholders(format);
    if (unknown.empty()) return std::nullopt;
    return fmt::format("{} is not a token; it will be dropped.", fmt::join(unknown, ", "));
}

std::optional<std::string> duplicatesWarning(NamingProfile::Numbering numbering) {
    if (numbering != NamingProfile::Numbering::none) return std::nullopt;
    return "Same-named stems overwrite each other.";
}

NamingProfile withRoleName(NamingProfile profile, TrackRole role, const std::string& typed) {
    const auto first = typed.find_first_not_of(" \t");
    const std::string word = first == std::string::npos ? "" : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    const std::string key(role.rawValue());
    if (word.empty()) profile.roleNames.erase(key);
    else profile.roleNames[key] = word;
    return profile;
}

NamingProfile forgetting(NamingProfile profile, const std::string& key) {
    profile.dictionary.erase(key);
    return profile;
}

const std::vector<TrackInput>& previewTracks() {
    static const std::vector<TrackInput> tracks = [] {
        std::vector<TrackInput> list;
        int n = 0;
        for (const char* name : {"OS_ICE_kick_loaded", "DS_S2OT_bass_808_perfect_bip",
                                 "DIRTY_AUDIO_drum_loop_ride_hihat_150", "MO_KESTO_hihat_tight",
                                 "MO_KESTO_83_vocal_butterflies"}) {
            TrackInput track;
            track.trackNumber = ++n;
            track.currentName = name;
            list.push_back(track);
        }
        return list;
    }();
    return tracks;
}

std::vector<std::pair<std::string, std::string>> preview(const NamingProfile& profile) {
    const auto suggestions = SuggestionEngine(profile).suggestWithoutHints(previewTracks());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < std::min(suggestions.size(), previewTracks().size()); ++i)
        pairs.emplace_back(previewTracks()[i].currentName, suggestions[i].suggestedName);
    return pairs;
}

static std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool canDelete(const NamingProfile& profile, const std::vector<NamingProfile>& stored) {
    const bool builtInName = std::ranges::any_of(NamingTemplate::allCases(), [&](NamingTemplate t) {
        return lowered(t.profile().name) == lowered(profile.name);
    });
    const bool isStored = std::ranges::any_of(stored, [&](const NamingProfile& p) { return p.id == profile.id; });
    return !builtInName || isStored;
}

std::string label(NamingProfile::Casing casing) {
    switch (casing) {
    case NamingProfile::Casing::asIs: return "as typed";
    case NamingProfile::Casing::title: return "Title";
    case NamingProfile::Casing::upper: return "UPPER";
    case NamingProfile::Casing::lower: return "lower";
    }
    return {};
}

std::string label(NamingProfile::Separator separator) {
    switch (separator) {
    case NamingProfile::Separator::space: return "space";
    case NamingProfile::Separator::underscore: return "_";
    case NamingProfile::Separator::hyphen: return "-";
    case NamingProfile::Separator::none: return "none";
    }
    return {};
}

std::string label(NamingProfile::Numbering numbering) {
    switch (numbering) {
    case NamingProfile::Numbering::suffix: return "hats 2";
    case NamingProfile::Numbering::suffixPadded: return "hats 02";
    case NamingProfile::Numbering::none: return "allow";
    }
    return {};
}

}  // namespace NamingStyle

NamingStyleSaver::NamingStyleSaver(ScanViewModel& model, QObject* parent)
    : QObject(parent), model_(model), last_(model->profile) {
    connect(&model_, &ScanViewModel::changed, this, &NamingStyleSaver::profileChanged);
}

NamingStyleSaver::~NamingStyleSaver() {
    // A page that goes keeps the edit it was about to write.
    disconnect(&model_, nullptr, this, nullptr);
    if (pending_ && MainScheduler::cancel(*pending_)) model_.saveProfile();
}

void NamingStyleSaver::profileChanged() {
    const NamingProfile now = model_->profile;
    if (now == last_) return;
    const NamingProfile before = std::exchange(last_, now);
    if (now.id != before.id) {
        // Another style became current: the waiting write is for the one left.
        if (pending_ && MainScheduler::cancel(*pending_)) {
            (void)model_.profileStore().save(before);
            model_.update([&](auto& s) {
                auto kept = std::ranges::find_if(s.profiles, [&](const NamingProfile& p) { return p.id == before.id; });
                if (kept != s.profiles.end()) *kept = before;
                else s.profiles.push_back(before);
            });
        }
        pending_.reset();
        return;
    }
    if (pending_) MainScheduler::cancel(*pending_);
    pending_ = MainScheduler::after(platform::Seconds(NamingStyle::saveDelay), [this] {
        pending_.reset();
        model_.saveProfile();
    });
}

}  // namespace tavrel::app
