#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Naming/Classification.h"
#include "QVXCore/Naming/DecidedRole.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/Suggestion.h"
#include "QVXCore/Naming/TrackInput.h"
#include "QVXCore/Naming/TrackRole.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrel {

// Turns the tracks of a session into one naming suggestion each, under one
// naming profile. Pure: no state beyond the profile, any thread.
class SuggestionEngine {
public:
    using DecidedRole = tavrel::DecidedRole;
    using AudioTable = std::map<std::int64_t, AudioAnalysis>;    // by track number
    using DecisionTable = std::map<std::int64_t, DecidedRole>;   // by track number

    // The names one suggest() call has given out so far. Keys are finished
    // names folded to lower case (NFC), so repeats are counted caselessly.
    struct SeenNames {
        std::unordered_map<std::string, std::int64_t> counts;  // base name -> occurrences
        std::unordered_set<std::string> given;                 // every numbered-path name handed out
    };

    explicit SuggestionEngine(NamingProfile profile);
    // The template's built-in profile; a non-empty `dictionary` replaces its own.
    SuggestionEngine(NamingTemplate namingTemplate, std::map<std::string, std::string> dictionary);

    const NamingProfile& profile() const { return profile_; }
    void setProfile(NamingProfile profile) { profile_ = std::move(profile); }

    // Exactly one suggestion per track, in order. Table entries for tracks
    // not in the list are ignored. Never fails.
    std::vector<Suggestion> suggest(const std::vector<TrackInput>& tracks, const AudioTable& audio,
                                    const DecisionTable& decided) const;
    std::vector<Suggestion> suggestWithoutHints(const std::vector<TrackInput>& tracks) const;
    std::vector<Suggestion> suggestWithoutDecisions(const std::vector<TrackInput>& tracks,
                                                    const AudioTable& audio) const;

    // Counts over the list; `templateName` is the profile's name.
    SuggestionSummary summarize(const std::vector<Suggestion>& suggestions) const;

    // Folds what listening heard into the working classification.
    static Classification mergeAudio(Classification working, const AudioAnalysis& analysis);

    // The assistant's answers come from outside: a decision is used only when
    // its role is one the assistant was offered (not folder) and its
    // probability and confidence are finite and within 0...1.
    static bool isUsableDecision(const DecidedRole& decision);

    // Name building. The final suggested name of one track (never empty);
    // numbered against `seen` unless the role is unknown.
    std::string buildName(TrackRole role, const std::optional<std::string>& subrole, std::int64_t trackNumber,
                          std::int64_t index, std::string_view currentName, SeenNames& seen) const;
    // Casing, then separator.
    std::string styleName(std::string_view text) const;
    // Numbers a repeated finished name so that every name it gives out in one
    // call stays distinct, the number included within maxLength (the name's
    // own letters are cut to make room).
    std::string numberRepeat(std::string_view finishedName, SeenNames& seen) const;
    // Cleaning, the cut to maxLength and the "Untitled" fallback.
    std::string finishName(std::string_view text) const;

private:
    NamingProfile profile_;
};

}  // namespace tavrel
