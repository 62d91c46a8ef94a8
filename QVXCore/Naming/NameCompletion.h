#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/Suggestion.h"
#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/Naming/TrackInput.h"
#include "QVXCore/Naming/TrackRole.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One other name a track could take, with a word on where it comes from.
// Identity in lists is `name`.
struct NameOption {
    std::string name;  // already finished under the naming profile
    std::string note;  // "suggested", "kind", "snare?", "mixing", "stems", "tidied", "keep"
    std::optional<TrackRole> role;  // none for names not about a role

    // All three fields; texts under canonical equivalence.
    friend bool operator==(const NameOption& a, const NameOption& b);
};

// The rename menu of a track and completion of typed names. Pure; any thread.
namespace NameCompletion {

// The menu for one track: at most `limit` options for a limit of 3 or more,
// the present name always among them; empty for a folder.
std::vector<NameOption> options(const TrackInput& track, const Suggestion& suggestion,
                                const std::optional<AudioAnalysis>& heard, std::int64_t limit,
                                const SuggestionEngine& engine);

// The words the rename field may complete to, without repeats.
std::vector<std::string> vocabulary(const NamingProfile& profile, const std::vector<NameOption>& options,
                                    const std::vector<std::string>& names);

// The first candidate longer than `typed` that begins with it, ignoring case;
// none for empty typed text.
std::optional<std::string> complete(std::string_view typed, const std::vector<std::string>& candidates);

// Roles worth offering beside `role` for a track called `name`.
std::vector<TrackRole> alternativeRoles(std::string_view name, TrackRole role);

// The steps of options(), exposed for the menu's own tests.
// Appends `role` unless it is unknown, folder or bus, or already listed.
void addRole(TrackRole role, std::vector<TrackRole>& roles);
// Appends the name finished under the engine's profile, unless it is empty,
// repeats a word, or is already offered.
void addOption(std::string_view name, std::string_view note, std::optional<TrackRole> role,
               std::vector<NameOption>& options, const SuggestionEngine& engine);
// The name a track would get for `role` under the engine's profile, unnumbered.
std::string nameForRole(TrackRole role, std::int64_t trackNumber, std::string_view presentName,
                        const SuggestionEngine& engine);

}  // namespace NameCompletion

}  // namespace tavrel
