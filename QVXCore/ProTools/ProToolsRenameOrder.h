#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::ProToolsRenameOrder {

// Pro Tools holds each track name once, so a batch of renames that swaps,
// chains or rotates names has to be ordered, moving a track through a
// temporary name where the requests form a cycle. Pure planning: nothing is
// sent to Pro Tools here.

// (current name, wanted name); a request is known by its position in the batch.
using Request = std::pair<std::string, std::string>;

struct Step {
    std::string from;
    std::string to;
    // The request complete once this step has run; none for a move to a
    // temporary name.
    std::optional<int> finishes;

    bool operator==(const Step&) const = default;
};

struct Plan {
    std::vector<Step> steps;             // in running order
    std::map<int, std::string> refused;  // request position → why it is not carried out

    bool operator==(const Plan&) const = default;
};

// Names compare exactly, but canonically equivalent spellings are one name.
// Each request is finished by one step, refused, or (when it asks for the
// name it has) neither. No step asks for a name held at that point, as long
// as the session changes only through these steps.
Plan plan(const std::vector<Request>& requests, const std::set<std::string>& sessionNames);

// The sentences of refusal.
std::string missingTrackSentence(std::string_view current);
std::string nameHeldSentence(std::string_view wanted);
std::string wantedTwiceSentence(std::string_view wanted);
std::string nameStaysSentence(std::string_view wanted);

// The name a track moving out of the way takes first.
inline constexpr std::string_view movingSuffix = " (moving)";

}  // namespace tavrel::ProToolsRenameOrder
