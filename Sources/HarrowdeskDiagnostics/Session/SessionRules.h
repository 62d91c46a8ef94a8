#pragma once

#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Projects/ProjectSummary.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the session page computes, as plain functions over the scan model's
// values, so the rules are tested without widgets.
namespace tavrel::app::SessionRules {

inline constexpr int inspectorWidth = 300;
inline constexpr int narrowInspectorWidth = 260;
inline constexpr int listMinimum = 680;
inline constexpr int narrowBelow = 1100;
inline constexpr int mainColumnMaximum = 1180;
inline constexpr int sidePadding = 48;
inline constexpr int narrowSidePadding = 24;

// Where the inspector goes at a page width.
struct InspectorPlace {
    enum class Kind { hidden, beside, overlay };
    Kind kind = Kind::hidden;
    int width = 0;
    int sidePadding = SessionRules::sidePadding;
    bool shadow = false;
    bool operator==(const InspectorPlace&) const = default;
};
InspectorPlace inspectorPlace(int pageWidth, bool showInspector, bool readable);

// "no session", "that scan did not work", else the project's name in lower case.
std::string projectTitle(const std::optional<SessionScan>& scan);
// The line under the title. `openProjects` counts what the DAWs have open;
// `singleDAW` when the edition works with one DAW only.
std::string detailsLine(const std::optional<SessionScan>& scan, const std::optional<ProjectSummary>& summary,
                        const std::optional<std::string>& key, bool live, int openProjects, bool singleDAW,
                        bool hasLibrary);
// The part switch shows for a readable scan outside the pro-tools edition.
bool showsPartSwitch(bool readable, bool proToolsEdition);

// The family word of a row's kind column ("drums", "bass", …).
std::string kindLabel(TrackRole role);
// A role's word: its raw value with spaces for underscores.
std::string kindWord(TrackRole role);
// "%.0f%%" of a 0-to-1 value.
std::string percent(double level);
// Seconds after a reveal's start at which the row at `position` begins.
double revealDelay(int position);
// The sentence under a heard kind.
std::string heardSentence(TrackRole heard, TrackRole suggested);
// "track 5", with " · folder" for a folder.
std::string inspectorTag(int track, bool folder);
// How many folders enclose a track, at most 64.
int folderDepth(int track, const std::map<int, int>& parents);

// What one row shows, derived from the model.
struct RowFacts {
    std::string name;  // the new name: the typed one trimmed, else the suggested
    bool changes = false;
    bool edited = false;
    bool included = false;
    bool touchable = true;
    bool unsure = false;  // the question mark
    int depth = 0;
    std::optional<bool> folderClosed;
    std::string kind;
    bool operator==(const RowFacts&) const = default;
};
struct RowInputs {
    const std::map<int, std::string>* edits = nullptr;
    const std::set<int>* included = nullptr;
    const std::set<int>* closedFolders = nullptr;
    const std::map<int, int>* parents = nullptr;
    const std::set<int>* foldersWithMembers = nullptr;
};
RowFacts rowFacts(const ReviewRow& row, const RowInputs& inputs);
// Folders among the rows that enclose at least one other row.
std::set<int> foldersWithMembers(const std::vector<ReviewRow>& rows, const std::map<int, int>& parents);

// "Name the other 3 kick tracks like “Kick In” too?  " and up to three examples.
std::string likeThisQuestion(const LikeThis& rule);
// The demo bar's sentence: the demo guard's note, else the fixed one.
std::string demoLine(const std::optional<std::string>& demoNote);

// The entries of a row's context menu, in order ("" is a divider).
std::vector<std::string> contextEntries(const RowFacts& facts);

}  // namespace tavrel::app::SessionRules
