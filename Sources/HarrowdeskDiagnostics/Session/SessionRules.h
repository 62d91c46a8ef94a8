#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Logic/RenameRun.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Projects/ProjectSummary.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanValues.h"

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

// What the tidy plan does to one track.
struct BoardRow {
    int number = 0;
    bool renames = false;
    std::optional<int> colour = std::nullopt;  // 0xRRGGBB
    std::optional<std::string> group = std::nullopt;
    bool bounce = false;
    bool touchable = true;
    bool operator==(const BoardRow&) const = default;
};
// The plan's rows by track number.
using Board = std::map<int, BoardRow>;
// The board's row for a track. A track the board leaves out is untouchable;
// without a board (no tidy plan yet) the rename plan stands in.
BoardRow boardRow(int track, const std::optional<Board>& board, bool renames);
// The destination column shows when the plan groups or bounces any track.
bool showsDestination(const std::optional<Board>& board);
// The arrow is strong when the plan changes anything for the track.
bool planChanges(const BoardRow& after);

// The destination column of a row: a group with its mark, or "to audio".
struct Destination {
    std::string symbol;  // "" when nothing shows
    std::string text;
    bool bounceMark = false;  // the waveform after a group's name
    bool operator==(const Destination&) const = default;
};
Destination destination(const BoardRow& after, StackKind groupKind);
inline constexpr const char* bouncedHelp = "Bounced to audio first.";

// A small mark with its help sentence.
struct Mark {
    std::string symbol;
    std::string help;
    bool operator==(const Mark&) const = default;
};
// The two reason places of a row: the pencil or the question mark; the
// sparkle or the ear.
std::optional<Mark> firstMark(bool edited, bool needsReview);
std::optional<Mark> secondMark(bool byOrvi, const std::optional<TrackRole>& heard, TrackRole suggested,
                               bool proToolsEdition);

// When a row's names are revealed after a scan.
struct RowReveal {
    double start = 0;
    double delay = 0;
    bool current = false;
    bool suggestion = false;
    bool operator==(const RowReveal&) const = default;
};
std::optional<RowReveal> rowReveal(const std::optional<NameReveal>& reveal, int track, int position);

// The last rename run shows as the result while it did exactly what the
// plan would do now.
bool canTidyAgain(const std::optional<RenameRun>& run, int changeCount);
// Track number to the (before, after) names the run wrote.
std::map<int, std::pair<std::string, std::string>> lastRunChanges(const std::optional<RenameRun>& run);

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
    std::optional<RowReveal> reveal;
    BoardRow after;
    bool operator==(const RowFacts&) const = default;
};
struct RowInputs {
    const std::map<int, std::string>* edits = nullptr;
    const std::set<int>* included = nullptr;
    const std::set<int>* closedFolders = nullptr;
    const std::map<int, int>* parents = nullptr;
    const std::set<int>* foldersWithMembers = nullptr;
    const std::optional<NameReveal>* reveal = nullptr;
    int position = 0;  // in the visible list
    const std::optional<Board>* board = nullptr;
};
RowFacts rowFacts(const ReviewRow& row, const RowInputs& inputs);
// Folders among the rows that enclose at least one other row.
std::set<int> foldersWithMembers(const std::vector<ReviewRow>& rows, const std::map<int, int>& parents);

// --- The page around the list ------------------------------------------------

// The word in the status capsule; none when nothing runs.
struct StatusInputs {
    bool isScanning = false;
    std::optional<std::pair<int, int>> audioProgress = std::nullopt;
    std::optional<std::pair<int, int>> applyProgress = std::nullopt;
    bool isColouring = false;
    bool isBouncing = false;
    bool isPreparing = false;
    bool isPlanning = false;
};
std::optional<std::string> statusWord(const StatusInputs& in);
// The capsule's text while the assistant reads tracks.
std::string assistantPill(int reading, bool proToolsEdition);

// The toolbar's help sentences.
inline constexpr const char* scanHelp = "Scan what's open, in the DAW you used last  ⌘R";
inline constexpr const char* libraryHelp = "Choose another project  ⌘O";
std::string inspectorHelp(bool shown);

// The one banner above the notes.
struct Banner {
    std::string symbol;
    std::string text;
    bool working = false;
    bool operator==(const Banner&) const = default;
};
struct BannerInputs {
    DAWKind sessionDAW = DAWKind::logic;
    bool accessibilityOn = true;
    bool hasScan = false;
    bool readable = false;
    bool logicProjectOpen = false;  // the watcher lists a Logic project
    std::string productName;
    std::optional<std::string> liveNote = std::nullopt;
    bool liveWorking = false;  // the link is unknown or being made
};
std::optional<Banner> banner(const BannerInputs& in);

// The picture's placeholder: the DAW's name in lower case.
std::string pictureLabel(DAWKind daw);
// The project file's extension, without the dot; none without a file.
std::optional<std::string> pictureFileType(const std::optional<std::filesystem::path>& project);
inline constexpr const char* pictureHelp = "As last saved.";

// The key & tempo part until its own view exists: the tempo and the key,
// a line each.
std::vector<std::string> keyTempoLines(const std::optional<ProjectSummary>& summary,
                                       const std::optional<std::string>& key);

// The start card's three steps.
struct StartTile {
    int step = 0;
    std::string symbol;
    std::string title;
};
std::vector<StartTile> startTiles();
// Under the key the session page uses the open-projects watcher.
inline constexpr const char* watcherUser = "session";

// "Name the other 3 kick tracks like “Kick In” too?  " and up to three examples.
std::string likeThisQuestion(const LikeThis& rule);
// The demo bar's sentence: the demo guard's note, else the fixed one.
std::string demoLine(const std::optional<std::string>& demoNote);

// The entries of a row's context menu, in order ("" is a divider).
std::vector<std::string> contextEntries(const RowFacts& facts);

}  // namespace tavrel::app::SessionRules
