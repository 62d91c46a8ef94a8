#include "QVXCore/Logic/RenamePlanner.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tavrel::RenamePlanner {

namespace {

// The key two names share when they differ only in letter case or in how
// their accents are composed.
std::string clashKey(std::string_view name) { return Text::nfc(Text::lowercased(name)); }

std::vector<const Row*> changingRows(const std::vector<Row>& rows, const Edits& edits, const Selection& selection) {
    std::vector<const Row*> kept;
    for (const auto& row : rows)
        if (selection.contains(row.trackNumber) && willChange(row, edits)) kept.push_back(&row);
    return kept;
}

}  // namespace

bool Row::operator==(const Row& other) const {
    return trackNumber == other.trackNumber && Text::canonicallyEqual(currentName, other.currentName) &&
           Text::canonicallyEqual(suggestedName, other.suggestedName);
}

std::string cleanName(const Row& row, const Edits& edits) {
    if (auto edit = edits.find(row.trackNumber); edit != edits.end()) {
        auto trimmed = Text::trimmed(edit->second, Text::Trim::whiteSpace);
        if (!trimmed.empty()) return trimmed;
    }
    return row.suggestedName;
}

bool willChange(const Row& row, const Edits& edits) {
    const auto name = cleanName(row, edits);
    return !name.empty() && !Text::canonicallyEqual(name, row.currentName);
}

std::vector<RenameRequest> plan(const std::vector<Row>& rows, const Edits& edits, const Selection& selection) {
    auto changing = changingRows(rows, edits, selection);
    std::ranges::stable_sort(changing, {}, &Row::trackNumber);
    std::vector<RenameRequest> requests;
    requests.reserve(changing.size());
    for (const Row* row : changing) requests.push_back({row->trackNumber, row->currentName, cleanName(*row, edits)});
    return requests;
}

std::vector<std::string> clashingNames(const std::vector<Row>& rows, const Edits& edits, const Selection& selection) {
    std::unordered_set<int> planned;
    for (const auto& request : plan(rows, edits, selection)) planned.insert(request.trackNumber);

    // How many tracks end up under each name, ticked or not.
    std::unordered_map<std::string, int> tracksPerName;
    for (const auto& row : rows) {
        const auto finalName = planned.contains(row.trackNumber) ? cleanName(row, edits) : row.currentName;
        ++tracksPerName[clashKey(finalName)];
    }

    std::vector<const Row*> byNumber;
    for (const auto& row : rows) byNumber.push_back(&row);
    std::ranges::stable_sort(byNumber, {}, &Row::trackNumber);

    std::vector<std::string> clashes;
    std::unordered_set<std::string> listed;
    for (const Row* row : byNumber) {
        if (!planned.contains(row->trackNumber)) continue;
        auto name = cleanName(*row, edits);
        auto key = clashKey(name);
        if (tracksPerName[key] < 2 || listed.contains(key)) continue;
        listed.insert(std::move(key));
        clashes.push_back(std::move(name));
    }
    return clashes;
}

}  // namespace tavrel::RenamePlanner
