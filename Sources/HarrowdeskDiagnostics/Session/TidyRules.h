#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Logic/RenameRun.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Organise/SessionBoard.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

// What the session page says about a tidy — its button, notes, menus and
// the bar of its parts — as plain functions over the scan model's state.
namespace tavrel::app::TidyRules {

// --- The tidy button -----------------------------------------------------------
// "tidy again", "tidy" for a plan that changes nothing, else "tidy <count>".
std::string tidyTitle(bool canTidyAgain, int changeCount);
struct HelpInputs {
    DAWKind daw = DAWKind::logic;
    bool accessibilityOn = true;
    std::optional<std::string> liveNote = std::nullopt;
    std::optional<std::string> problem = std::nullopt;
    bool changes = false;
};
std::string tidyHelp(const HelpInputs& in);
bool tidyEnabled(bool canChangeSession, const SessionBoard& plan);

// --- Notes ---------------------------------------------------------------------
enum class NoteId {
    opening, openedHere, unsaved, clash, ordering, orderResult, closing, shortRead, likeThis, learned, assistant,
    renameResult, bounceWorking, actionReport, tidyWorking, tidyResult, emptyWorking, emptyResult, wayBack, partialRead
};
enum class Mark { working, done, stopped, info };
struct Note {
    NoteId id = NoteId::opening;
    Mark mark = Mark::info;
    std::string text;
    std::vector<std::string> details = {};
    bool operator==(const Note&) const = default;
};
// What the notes need beyond the model's state.
struct NoteFacts {
    std::vector<std::string> clashes;  // names more than one track would carry
    bool openedHere = false;           // the scan's project file was opened by this application
    std::string productName;
    std::string likeThisQuestion;      // the question for `pendingLike`
};
// The notes shown, top to bottom. The tidy result is a line of its own
// (`NoteId::tidyResult`, no text here).
std::vector<Note> notes(const ScanViewModel::State& s, const NoteFacts& facts);
// "Tidied 1 track." / "Tidied 3 tracks."
std::string tidiedText(std::int64_t applied);
std::string undoLine(DAWKind daw);
std::string clashNote(const std::vector<std::string>& names);

// --- The actions row and its menus ----------------------------------------------
inline constexpr const char* switchHelp = "Another open project, or one from your library.";
std::string closeHelp(DAWKind daw);
std::string missingTitle(std::size_t count);
std::string missingHelp(std::size_t count);
std::string moreHelp(bool proToolsEdition);
std::string orviEntry(bool naming, int unsure);
std::string renameOnlyTitle(int renameCount, bool tidyAgain);
// "Close <name> in Logic".
std::string closeEntry(const std::filesystem::path& project);
inline constexpr const char* libraryEntry = "Choose from Library…";

// --- The tidy-part bar -----------------------------------------------------------
struct TickAll {
    bool on = false;
    bool available = false;
    bool mixed = false;
    std::string help;
    bool operator==(const TickAll&) const = default;
};
TickAll tickAll(std::size_t tickable, ScanViewModel::Inclusion state);
// The ticks after a click on the tick-all box, from the state seen when drawn.
std::set<int> afterTickAll(const std::set<int>& included, const std::vector<int>& tickable,
                           ScanViewModel::Inclusion state);

struct Chip {
    TidyPart part = TidyPart::names;
    std::string title;
    std::optional<int> count;  // none: not counted yet
    bool on = false;
    bool available = true;
    std::string help;
    bool operator==(const Chip&) const = default;
};
// The chips shown for the session, in order.
std::vector<Chip> chips(const ScanViewModel::State& s, const SessionBoard& plan);

// "drums", "bass", "instruments", "vocals", "fx", "buses", "unknown".
std::string familyWord(TrackRole::Family family);
// The families left out, by their stored names.
std::vector<TrackRole::Family> leftOutInOrder(const std::set<TrackRole::Family>& families);
// `3 loose drums stay put — "Drums" exists.`
std::string keptApartLine(const SessionBoard::KeptApart& kept);
inline constexpr const char* nothingToGroup = "Nothing to group.";
bool showsNothingToGroup(const SessionBoard& plan, const std::set<TrackRole::Family>& leftOut);
// A group's field: what the user typed (also nothing), else the planned name.
std::string groupFieldText(const std::map<TrackRole::Family, std::string>& typed, const SessionPrep::PlannedFolder& group);
// The planned names of a group's members joined with " · ".
std::string memberNames(const SessionPrep::PlannedFolder& group, const std::vector<ReviewRow>& rows,
                        const std::map<int, std::string>& edits);
std::string namesOptionLabel(DAWKind daw);
inline constexpr const char* groupKindHelp =
    "Buses: each group becomes a summing stack — its tracks play through one bus you can mix as a group.";
inline constexpr const char* orderHelp = "Put the tracks in order of kind: drums, bass, instruments, vocals, fx, buses.";
inline constexpr const char* styleHelp =
    "What each kind of track gets called. Change styles here; edit them under naming.";
inline constexpr const char* editStyles = "Edit Naming Styles…";
inline constexpr const char* lengthHelp =
    "Whole track: the track replaced by audio from its first region to its last, silence between included. "
    "Regions only: one file per region on a new track under it, the source regions muted — less disk.";

// The bar's three arrangements, widest first.
enum class Arrangement { wide, medium, narrow };
Arrangement arrangementFor(int width, int wideWidth, int mediumWidth);

// --- Result lines ------------------------------------------------------------------
// One step of a region bounce, as the note's detail line needs it.
struct RegionStep {
    std::string track;
    std::optional<std::string> newTrack;
    std::vector<std::string> notOffered;
    std::optional<std::string> note;
};
// None when the step has nothing to say.
std::optional<std::string> regionStepLine(const RegionStep& step);
std::string filesWrittenLine(std::size_t files);
// The title of a way back.
std::string returnTitle(ProjectSafety::ReturnOption option);
// One line a step of a running tidy: "rename — running…", "save — Saved. …".
std::vector<std::string> prepStepLines(const std::map<SessionPrep::Step, SessionPrep::Status>& statuses);

}  // namespace tavrel::app::TidyRules
