#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"

#include "QVXCore/Logic/RenamePlanner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tavrel::app::SessionRules {

InspectorPlace inspectorPlace(int pageWidth, bool showInspector, bool readable) {
    if (!showInspector || !readable) return {};
    if (pageWidth - inspectorWidth >= listMinimum) {
        const bool narrow = pageWidth < narrowBelow;
        return {InspectorPlace::Kind::beside, narrow ? narrowInspectorWidth : inspectorWidth,
                narrow ? narrowSidePadding : sidePadding, false};
    }
    return {InspectorPlace::Kind::overlay, inspectorWidth, sidePadding, true};
}

static std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string projectTitle(const std::optional<SessionScan>& scan) {
    if (!scan) return "no session";
    if (scan->failure) return "that scan did not work";
    return scan->projectName ? lower(*scan->projectName) : "untitled";
}

std::string detailsLine(const std::optional<SessionScan>& scan, const std::optional<ProjectSummary>& summary,
                        const std::optional<std::string>& key, bool live, int openProjects, bool singleDAW,
                        bool hasLibrary) {
    if (!scan) {
        if (openProjects == 1) return "1 project open. Scan it to see its tracks.";
        if (openProjects > 1) return fmt::format("{} projects open. Scan one to see its tracks.", openProjects);
        if (singleDAW) return "";
        return hasLibrary ? "Open a project in Logic, Live or Pro Tools, or choose one from your library."
                          : "Open a session in Logic or Pro Tools, then scan what's open.";
    }
    if (scan->failure) return *scan->failure;
    const auto count = scan->tracks.size();
    std::string line = fmt::format("{} {}", count, count == 1 ? "track" : "tracks");
    if (summary && summary->tempo) line += fmt::format("  ·  {:.0f} bpm", *summary->tempo);
    if (key) line += "  ·  " + *key;
    if (live) line += "  ·  live";
    return line;
}

bool showsPartSwitch(bool readable, bool proToolsEdition) { return readable && !proToolsEdition; }

std::string kindLabel(TrackRole role) {
    if (role == TrackRole::folder || role == TrackRole::bus) return "buses";
    switch (role.family()) {
    case TrackRole::Family::drums: return "drums";
    case TrackRole::Family::bass: return "bass";
    case TrackRole::Family::instrument: return "instruments";
    case TrackRole::Family::vocals: return "vocals";
    case TrackRole::Family::fx: return "fx";
    case TrackRole::Family::routing: return "buses";
    case TrackRole::Family::unknown: return "unknown";
    }
    return "unknown";
}

std::string kindWord(TrackRole role) {
    std::string word(role.rawValue());
    std::ranges::replace(word, '_', ' ');
    return word;
}

std::string percent(double level) { return fmt::format("{:.0f}%", level * 100); }

double revealDelay(int position) { return std::min(0.035 * position, 0.8); }

std::string heardSentence(TrackRole heard, TrackRole suggested) {
    if (heard == suggested) return "Agrees with the name.";
    return "The name says " + kindWord(suggested) + ".";
}

std::string inspectorTag(int track, bool folder) {
    return fmt::format("track {}{}", track, folder ? " · folder" : "");
}

int folderDepth(int track, const std::map<int, int>& parents) {
    int depth = 0;
    for (auto it = parents.find(track); it != parents.end() && depth < 64; it = parents.find(it->second)) ++depth;
    return depth;
}

std::set<int> foldersWithMembers(const std::vector<ReviewRow>& rows, const std::map<int, int>& parents) {
    std::set<int> folders;
    for (const auto& row : rows)
        if (auto it = parents.find(row.id()); it != parents.end()) folders.insert(it->second);
    return folders;
}

RowFacts rowFacts(const ReviewRow& row, const RowInputs& in) {
    RowFacts facts;
    const RenamePlanner::Row plannerRow(row.id(), row.track.name, row.suggestion.suggestedName);
    static const std::map<int, std::string> none;
    const auto& edits = in.edits ? *in.edits : none;
    facts.name = RenamePlanner::cleanName(plannerRow, edits);
    facts.changes = RenamePlanner::willChange(plannerRow, edits);
    facts.edited = edits.contains(row.id());
    facts.included = in.included && in.included->contains(row.id());
    facts.unsure = !facts.edited && row.suggestion.needsReview;
    facts.depth = in.parents ? folderDepth(row.id(), *in.parents) : 0;
    if (row.track.isFolder && in.foldersWithMembers && in.foldersWithMembers->contains(row.id()))
        facts.folderClosed = in.closedFolders && in.closedFolders->contains(row.id());
    facts.kind = row.track.isFolder ? "" : kindLabel(row.suggestion.role);
    return facts;
}

std::string likeThisQuestion(const LikeThis& rule) {
    const std::string roleWord = rule.role == TrackRole::unknown ? "" : lower(std::string(rule.role.title())) + " ";
    std::string examples;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, rule.changes.size()); ++i)
        examples += (i ? " · " : "") + rule.changes[i].from + " → " + rule.changes[i].to;
    if (rule.changes.size() >= 4) examples += " · …";
    const std::string subject = rule.changes.size() == 1
                                    ? "the other " + roleWord + "track"
                                    : fmt::format("the other {} {}tracks", rule.changes.size(), roleWord);
    return "Name " + subject + " like “" + rule.typed + "” too?  " + examples;
}

std::string demoLine(const std::optional<std::string>& demoNote) {
    return demoNote.value_or("Demo session. Logic is not touched.");
}

std::vector<std::string> contextEntries(const RowFacts& facts) {
    std::vector<std::string> entries;
    if (facts.edited) entries.emplace_back("Use Suggestion");
    if (facts.changes) entries.emplace_back("Keep Current Name");
    if (facts.touchable) entries.emplace_back(facts.included ? "Leave Out of Tidy" : "Include in Tidy");
    entries.emplace_back("");
    entries.emplace_back("Copy New Name");
    entries.emplace_back("Show Details");
    return entries;
}

}  // namespace tavrel::app::SessionRules
