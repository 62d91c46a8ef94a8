#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/LogicPosition.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Moves Logic's playhead through its Go To Position dialog: opens it from
// the Navigate menu, types the position into the "New:" field, confirms
// with Return and reopens the dialog to read "Current:" back. The keys go
// to whichever application has the keyboard, so the field's keyboard focus
// and Logic's place in front are checked right before every key stroke.
// Synchronous, for background threads; nothing here throws.
namespace LogicPlayhead {

using platform::AXElement;
using Position = LogicPosition::Position;

inline constexpr std::string_view dialogTitle = "Go To Position";
inline constexpr std::string_view newLabel = "New:";
inline constexpr std::string_view currentLabel = "Current:";

// Virtual key codes of the digits 0 to 9, the space and Return.
inline constexpr uint16_t digitKeys[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
inline constexpr uint16_t spaceKey = 49;
inline constexpr uint16_t returnKey = 36;

inline constexpr double bringForwardSeconds = 4.0;
inline constexpr int openLooks = 20;
inline constexpr double openLookSeconds = 0.15;
inline constexpr double staleDialogSeconds = 4.0;
inline constexpr double focusSettleSeconds = 0.15;
inline constexpr double keyHoldSeconds = 0.03;
inline constexpr double keyGapSeconds = 0.04;
inline constexpr double typedSettleSeconds = 0.25;
inline constexpr double closeOnReturnSeconds = 2.0;
// Descendants of the dialog searched for the fields, below the dialog.
inline constexpr int fieldSearchDepth = 7;
// A field lies beside its label when their vertical middles are closer.
inline constexpr double labelRowTolerance = 6.0;

// Where a move ended: `moved` with the position Logic read back (the one
// asked for), or `failed` with a short lower-case phrase for the caller's
// own sentence.
class Result {
public:
    enum class Kind { moved, failed };

    static Result moved(Position position) { return Result(Kind::moved, std::move(position), {}); }
    static Result failed(std::string phrase) { return Result(Kind::failed, {}, std::move(phrase)); }

    Kind kind() const { return kind_; }
    bool wasMoved() const { return kind_ == Kind::moved; }
    const Position& position() const { return position_; }
    const std::string& phrase() const { return phrase_; }
    // "moved([2, 2, 1, 1])" or "failed(not a position)".
    std::string description() const;

    bool operator==(const Result&) const = default;

private:
    Result(Kind kind, Position position, std::string phrase)
        : kind_(kind), position_(std::move(position)), phrase_(std::move(phrase)) {}
    Kind kind_;
    Position position_;
    std::string phrase_;
};
std::ostream& operator<<(std::ostream& out, const Result& result);

// Moves the playhead and reads where it went.
Result goTo(const Position& position, int32_t pid);

// What "Current:" shows, read through the dialog (closed again); none when
// the dialog did not open or has no such field.
std::optional<std::vector<int64_t>> currentPosition(int32_t pid);

// Cancels any "Go To Position" window left open, presses Navigate › Go To
// › Position… and gives the dialog once it shows (20 looks, 0.15 s apart).
std::optional<AXElement> openGoToPosition(int32_t pid);

// The field (a group holding sliders) in the row of the label, the leftmost
// of several.
std::optional<AXElement> positionField(const AXElement& dialog, std::string_view label);

// The field's sliders, left to right.
std::vector<AXElement> fieldParts(const AXElement& field);

// Whether Logic's focused element is the field or one of its parts.
bool hasKeyboard(int32_t pid, const AXElement& field, const std::vector<AXElement>& parts);

// Whether typed keys reach the field now: Logic is in front, no other
// running application is the active one, and the field has Logic's focus.
bool keysReachField(int32_t pid, const AXElement& field, const std::vector<AXElement>& parts);

// The whole numbers in the field's AXValue, split at spaces and tabs.
std::vector<int64_t> readField(const AXElement& field);

}  // namespace LogicPlayhead
}  // namespace tavrel
