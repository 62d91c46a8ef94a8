// Learning from the user's corrections and choosing, keeping and sharing
// naming styles.
#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Naming/NameTokenizer.h"
#include "QVXCore/Naming/ProfileLearning.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tavrel::app {

namespace {
std::string trimmed(const std::string& text) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::ranges::find_if_not(text, space);
    auto end = std::ranges::find_if_not(text.rbegin(), text.rend(), space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

constexpr const char* profileNameKey = "namingProfileName";
}  // namespace

void ScanViewModel::learnLikeThis(int track, const std::string& name, bool learn) {
    const auto row = std::ranges::find_if(state_.rows, [&](const ReviewRow& r) { return r.id() == track; });
    if (row == state_.rows.end()) return;
    const std::string typed = trimmed(name);
    if (typed.empty()) return;
    if (typed == row->suggestion.suggestedName) {
        update([&](State& s) { s.edits.erase(track); });
        return;
    }
    const ReviewRow shown = *row;
    update([&](State& s) {
        s.edits.insert_or_assign(track, typed);
        if (typed != shown.track.name) s.included.insert(track);
    });
    if (typed == shown.track.name || !learn) return;

    NamingProfile learned = state_.profile;
    if (!ProfileLearning::learn(shown.track.name, typed, shown.suggestion.suggestedName, shown.suggestion.role, learned,
                                NameTokenizer::standard()))
        return;
    auto changes = likeThisChanges(learned, track);
    if (!changes.empty()) {
        update([&](State& s) {
            s.pendingLike = LikeThis{typed, shown.track.name, shown.suggestion.role, std::move(changes), learned};
        });
        return;
    }
    if (state_.isSample) return;
    setProfile(learned);
    (void)profileStore_->save(learned);
    update([&](State& s) {
        s.lastLearned = "Learned from that. Tracks like this will be named \"" + typed + "\" from now on.";
    });
}

std::vector<LikeThis::Change> ScanViewModel::likeThisChanges(const NamingProfile& profile, int track) const {
    std::map<int, std::string> before;
    std::map<int, const ReviewRow*> rows;
    for (const auto& row : state_.rows) {
        before.emplace(row.id(), row.suggestion.suggestedName);
        rows.emplace(row.id(), &row);
    }
    std::vector<LikeThis::Change> changes;
    for (const auto& after : makeSuggestions(profile)) {
        const int number = int(after.trackNumber);
        if (number == track || state_.edits.contains(number)) continue;
        auto was = before.find(number);
        auto row = rows.find(number);
        if (was == before.end() || row == rows.end() || row->second->track.isFolder) continue;
        if (was->second == after.suggestedName) continue;
        changes.push_back({number, was->second, after.suggestedName});
    }
    return changes;
}

void ScanViewModel::confirmLikeThis() {
    if (!state_.pendingLike) return;
    const LikeThis rule = *state_.pendingLike;
    const auto typed = state_.edits;
    update([](State& s) { s.pendingLike.reset(); });
    setProfile(rule.profile);
    if (!state_.isSample) (void)profileStore_->save(rule.profile);
    update([&](State& s) {
        s.edits.clear();
        for (const auto& [number, name] : typed)
            if (std::ranges::any_of(s.rows, [&](const ReviewRow& r) { return r.id() == number; }))
                s.edits.emplace(number, name);
        for (const auto& change : rule.changes) {
            s.edits.insert_or_assign(change.track, change.to);
            s.included.insert(change.track);
        }
        for (const auto& entry : typed) s.included.insert(entry.first);
        s.lastLearned =
            fmt::format("Named {} more the same way. New tracks like these will be too.", rule.changes.size());
    });
}

void ScanViewModel::setProfile(const NamingProfile& profile) {
    update([&](State& s) { s.profile = profile; });
    refreshSuggestions();
    setSettingValue(profileNameKey, profile.name);
}

bool ScanViewModel::isProfileInUse(const NamingProfile& profile) const {
    const auto& inUse = state_.profile;
    if (std::ranges::any_of(state_.profiles, [&](const NamingProfile& p) { return p.id == inUse.id; }))
        return profile.id == inUse.id;
    return lowered(profile.name) == lowered(inUse.name);
}

void ScanViewModel::restoreProfile() {
    update([this](State& s) { s.profiles = profileStore_->allProfiles(); });
    if (!state_.profileRestored) {
        update([](State& s) { s.profileRestored = true; });
        auto named = [this](const std::string& name) -> std::optional<NamingProfile> {
            for (const auto& p : state_.profiles)
                if (p.name == name) return p;
            return std::nullopt;
        };
        if (auto saved = settingText(profileNameKey)) {
            if (auto match = named(*saved); match && !(*match == state_.profile)) {
                setProfile(*match);
                return;
            }
        } else if (Edition::current().dawScope().onlyDAW() == DAWKind::proTools) {
            const auto engineer = NamingTemplate(NamingTemplate::engineer).profile();
            if (auto match = named(engineer.name); match && !(*match == state_.profile)) {
                setProfile(*match);
                return;
            }
        }
    }
    for (const auto& p : state_.profiles)
        if (p.id == state_.profile.id) {
            if (!(p == state_.profile)) setProfile(p);
            return;
        }
}

void ScanViewModel::saveProfile() {
    (void)profileStore_->save(state_.profile);
    update([this](State& s) {
        for (auto& p : s.profiles)
            if (isProfileInUse(p)) {
                p = s.profile;
                return;
            }
        s.profiles.push_back(s.profile);
    });
}

void ScanViewModel::duplicateProfile() {
    NamingProfile copy = state_.profile;
    copy.id = NamingProfile::ID::random();
    copy.name += " copy";
    (void)profileStore_->save(copy);
    restoreProfile();
    setProfile(copy);
}

void ScanViewModel::deleteProfile() {
    (void)profileStore_->remove(state_.profile);
    restoreProfile();
    setProfile(state_.profiles.empty() ? NamingTemplate(NamingTemplate::producer).profile() : state_.profiles.front());
}

void ScanViewModel::importProfile(const std::filesystem::path& file) {
    auto refuse = [this](std::string text) { update([&](State& s) { s.lastLearned = std::move(text); }); };
    // A profile is a few kilobytes; a large file is not read at all.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > importLimit) return refuse(ProfileStore::ImportError::unreadable().message());
    const auto bytes = Files::read(file, importLimit);
    if (!bytes) return refuse(fmt::format("Could not read \"{}\".", file.filename().string()));
    auto imported = profileStore_->importProfile(*bytes);
    if (!imported) return refuse(imported.error().message());
    (void)profileStore_->save(*imported);
    restoreProfile();
    setProfile(*imported);
    refuse("Imported \"" + imported->name + "\".");
}

std::string ScanViewModel::exportFileName() const {
    return state_.profile.name + "." + std::string(ProfileStore::fileExtension);
}

void ScanViewModel::exportProfile(const std::filesystem::path& file) {
    auto data = profileStore_->exportData(state_.profile);
    Files::Status written = data ? Files::writeAtomically(file, *data) : Files::Status(std::unexpected(data.error()));
    if (!written) update([&](State& s) { s.lastLearned = "Could not export: " + written.error(); });
}

}  // namespace tavrel::app
