#include "Sources/HarrowdeskDiagnostics/Session/SessionRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "QVXCore/Logic/RenamePlanner.h"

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
        case TrackRole::Family::drums:
            return "drums";
        case TrackRole::Family::bass:
            return "bass";
        case TrackRole::Family::instrument:
            return "instruments";
        case TrackRole::Family::vocals:
            return "vocals";
        case TrackRole::Family::fx:
            return "fx";
        case TrackRole::Family::routing:
            return "buses";
        case TrackRole::Family::unknown:
            return "unknown";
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

std::string inspectorTag(int track, bool folder) { return fmt::format("track {}{}", track, folder ? " · folder" : ""); }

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
    static const std::optional<Board> noBoard;
    facts.after = boardRow(row.id(), in.board ? *in.board : noBoard, facts.changes);
    facts.touchable = facts.after.touchable;
    if (in.reveal) facts.reveal = rowReveal(*in.reveal, row.id(), in.position);
    return facts;
}

BoardRow boardRow(int track, const std::optional<Board>& board, bool renames) {
    if (!board) return {track, renames, std::nullopt, std::nullopt, false, true};
    if (auto it = board->find(track); it != board->end()) return it->second;
    return {track, false, std::nullopt, std::nullopt, false, false};
}

bool showsDestination(const std::optional<Board>& board) {
    if (!board) return false;
    return std::ranges::any_of(*board, [](const auto& entry) { return entry.second.group || entry.second.bounce; });
}

bool planChanges(const BoardRow& after) { return after.renames || after.colour || after.group || after.bounce; }

Destination destination(const BoardRow& after, StackKind groupKind) {
    if (after.group)
        return {groupKind == StackKind::bus ? "arrow.triangle.merge" : "folder", *after.group, after.bounce};
    if (after.bounce) return {"waveform", "to audio", false};
    return {};
}

std::optional<Mark> firstMark(bool edited, bool needsReview) {
    if (edited) return Mark{"pencil", "You typed this name."};
    if (needsReview) return Mark{"questionmark.circle", "Not sure — starts unticked. Click for why."};
    return std::nullopt;
}

std::optional<Mark> secondMark(bool byOrvi, const std::optional<TrackRole>& heard, TrackRole suggested,
                               bool proToolsEdition) {
    if (byOrvi) return Mark{"sparkle", proToolsEdition ? "Identified by listening." : "Identified by ORVI."};
    if (!heard || *heard == TrackRole::unknown) return std::nullopt;
    if (*heard == suggested) return Mark{"ear", "Identified by listening — the audio agrees."};
    return Mark{"ear", "Sounds like " + kindWord(*heard) + "."};
}

std::optional<RowReveal> rowReveal(const std::optional<NameReveal>& reveal, int track, int position) {
    if (!reveal || (reveal->only && !reveal->only->contains(track))) return std::nullopt;
    return RowReveal{reveal->start, revealDelay(position), reveal->changed.contains(track), reveal->suggestions};
}

bool canTidyAgain(const std::optional<RenameRun>& run, int changeCount) {
    return run && !run->halted && run->applied > 0 && run->applied == changeCount;
}

std::map<int, std::pair<std::string, std::string>> lastRunChanges(const std::optional<RenameRun>& run) {
    std::map<int, std::pair<std::string, std::string>> written;
    if (!run) return written;
    for (const auto& outcome : run->outcomes) {
        if (!outcome.result.is(RenameOutcome::Result::Kind::renamed)) continue;
        const auto& request = outcome.request;
        written[request.trackNumber] = {outcome.nameBefore.value_or(request.expectedCurrentName),
                                        outcome.nameAfter.value_or(request.newName)};
    }
    return written;
}

std::optional<std::string> statusWord(const StatusInputs& in) {
    if (in.isScanning) return "reading the track list";
    if (in.audioProgress) return fmt::format("listening · {} of {}", in.audioProgress->first, in.audioProgress->second);
    if (in.applyProgress) return fmt::format("renaming · {} of {}", in.applyProgress->first, in.applyProgress->second);
    if (in.isColouring) return "colouring by kind";
    if (in.isBouncing) return "bouncing in place";
    if (in.isPreparing) return "tidying";
    if (in.isPlanning) return "asking logic";
    return std::nullopt;
}

std::string assistantPill(int reading, bool proToolsEdition) {
    return fmt::format("{}identifying {} {}", proToolsEdition ? "" : "ORVI · ", reading,
                       reading == 1 ? "track" : "tracks");
}

std::string inspectorHelp(bool shown) {
    return shown ? "Hide the inspector  ⌥⌘I" : "Show why each track got its name  ⌥⌘I";
}

std::optional<Banner> banner(const BannerInputs& in) {
    if (in.sessionDAW == DAWKind::logic && !in.accessibilityOn && !(!in.hasScan && in.logicProjectOpen))
        return Banner{"hand.raised",
                      in.productName + (in.readable ? " needs Accessibility to change Logic."
                                                    : " needs Accessibility to read Logic."),
                      false};
    if (in.readable && in.sessionDAW == DAWKind::ableton && in.liveNote)
        return Banner{"cable.connector", *in.liveNote, in.liveWorking};
    return std::nullopt;
}

std::string pictureLabel(DAWKind daw) {
    switch (daw) {
        case DAWKind::logic:
            return "logic";
        case DAWKind::ableton:
            return "live";
        case DAWKind::proTools:
            return "pro tools";
    }
    return "logic";
}

std::optional<std::string> pictureFileType(const std::optional<std::filesystem::path>& project) {
    if (!project || !project->has_extension()) return std::nullopt;
    return project->extension().string().substr(1);
}

std::vector<std::string> keyTempoLines(const std::optional<ProjectSummary>& summary,
                                       const std::optional<std::string>& key) {
    std::vector<std::string> lines;
    if (summary && summary->tempo) lines.push_back(fmt::format("tempo  {:.0f} bpm", *summary->tempo));
    if (key) lines.push_back("key  " + *key);
    if (lines.empty()) lines.emplace_back("No tempo or key known for this session yet.");
    return lines;
}

std::vector<StartTile> startTiles() {
    return {{1, "rectangle.stack", "open a project"},
            {2, "list.bullet.rectangle", "check the list"},
            {3, "sparkles", "tidy"}};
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
