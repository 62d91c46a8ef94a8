#pragma once

#include "QVXCore/Naming/TrackRole.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrel::TrackClassifier {

// One weighted keyword rule. A token matches when it equals a keyword.
struct Rule {
    std::unordered_set<std::string> keywords;  // lower case
    TrackRole role;
    double weight;
    std::optional<std::string> subrole;
};

// The fixed table of 37 rules; order is the last tie-break (lower first).
// Built once on first use, never changed.
const std::vector<Rule>& rules();

// Every keyword of every rule plus "open" and "closed".
const std::unordered_set<std::string>& vocabulary();

// The names a DAW gives by itself ('Audio 1', 'Inst 12', 'MIDI'), caseless,
// whole string.
bool isDefaultName(std::string_view name);
// A name ending in a take number: 'Gtr#4', 'Vox_2#03'.
bool hasTakeNumber(std::string_view name);
// True when some character is not an ASCII letter; false for "".
bool hasNonLetter(std::string_view text);

}  // namespace tavrel::TrackClassifier
