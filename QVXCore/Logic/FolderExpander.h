#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Opens and shuts Logic's track stacks by clicking their disclosure
// triangles with real mouse events. A click is made only after a hit test
// shows the triangle itself under the point and Logic's window on top there;
// after a click the stack's triangle is read again (or, where it cannot be,
// the numbering of the row after it) to see whether the stack really moved. Runs on the caller's background thread; nothing is raised,
// every refusal and failure is a sentence.
namespace FolderExpander {

// What opening stacks did, and whether they were shut again.
struct Record {
    std::vector<int64_t> opened;        // stacks this run opened, in order
    std::vector<std::string> failures;  // one sentence per stack that did not move
    std::optional<bool> restored;       // none until a closing step ran
    bool operator==(const Record&) const = default;
};

// A stack of the track list: its header row's number and its triangle.
struct Folder {
    int64_t number = 0;
    platform::AXElement triangle;
    bool operator==(const Folder&) const = default;
};

// Either clicked, or refused with the sentence saying why no click was made.
class ClickResult {
public:
    enum class Kind { refused, clicked };

    static ClickResult refused(std::string sentence) { return {Kind::refused, std::move(sentence)}; }
    static ClickResult clicked() { return {Kind::clicked, {}}; }

    Kind kind() const { return kind_; }
    bool wasClicked() const { return kind_ == Kind::clicked; }
    // The refusal; empty when clicked.
    const std::string& sentence() const { return sentence_; }
    // `clicked`, or refused("<sentence>") as it reads inside a caller's sentence.
    std::string description() const;

    bool operator==(const ClickResult&) const = default;

private:
    ClickResult(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
    Kind kind_;
    std::string sentence_;
};
std::ostream& operator<<(std::ostream& out, const ClickResult& result);

// The first Edit item right after a stack was opened or shut.
inline constexpr std::string_view undoTitle = "Undo Close/Disclose Track Stack";

inline constexpr double stillSeconds = 0.6;
inline constexpr double clickFrontLimitSeconds = 2.0;
inline constexpr double listFrontLimitSeconds = 4.0;
// A triangle must be wider and taller than this to be aimed at.
inline constexpr double smallestTargetPoints = 2.0;
inline constexpr double afterMoveSeconds = 0.06;
inline constexpr double afterButtonSeconds = 0.04;
inline constexpr double afterOptionKeySeconds = 0.03;
inline constexpr double beforeModifierReadSeconds = 0.1;
// After a click or an Undo, a stack is looked at this often until it reads
// as wanted, for at most this long (the caller's wait included).
inline constexpr double stackPollSeconds = 0.08;
inline constexpr double stackStateSeconds = 2.0;
inline constexpr int triangleSearchCap = 60;
inline constexpr int triangleSearchDepth = 3;
inline constexpr double triangleSearchSeconds = 6.0;

// Virtual key codes of the left and right Option keys.
inline constexpr uint16_t leftOptionKey = 58;
inline constexpr uint16_t rightOptionKey = 61;

// The hit-tested click at the centre of the triangle, with Option held on
// the button events when asked (then both Option keys are released). The
// pointer goes back where it was.
ClickResult click(const platform::AXElement& triangle, int32_t pid, bool withOption);

// The same click for callers that want only why it failed: none when it
// clicked, else the refusal sentence.
std::optional<std::string> open(const platform::AXElement& triangle, int32_t pid, bool withOption);

// Releases both Option keys; true when Option no longer reads as held.
bool releaseOption();

// The stacks among the header rows of the track-headers group, in row order:
// rows holding a disclosure triangle. With `closedOnly`, triangles that read
// open (a number other than 0) are left out; an unreadable value counts as
// closed.
std::vector<Folder> folders(const platform::AXElement& trackHeaders, bool closedOnly);

// Opens every closed stack, pass after pass (a later pass finds the stacks
// nested in those just opened), at most `passes` passes. `waitSeconds` is the
// pause after each click before the stack is looked at again (then for up to
// stackStateSeconds in all). `restored` is none in the result.
Record openAll(int32_t pid, int passes, double waitSeconds);

// Shuts the record's opened stacks by clicking, the last opened first; sets
// `restored` and appends failures.
void close(Record& record, int32_t pid, double waitSeconds);

// Shuts the record's opened stacks with Logic's Undo while its title shows a
// stack disclosure, the rest by clicking; sets `restored` and appends failures.
void undo(Record& record, int32_t pid, double waitSeconds);

}  // namespace FolderExpander
}  // namespace tavrel
