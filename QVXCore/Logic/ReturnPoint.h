#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::ProjectSafety {

// Track name to "audio" or "instrument".
using TrackKinds = std::map<std::string, std::string>;

// A way back recorded before an operation changes an open Logic project:
// which file was open, whether it was saved, the newest Undo entry, the track
// structure and, on request, the kind of every track. The operation adds the
// Undo titles its own changes leave in Logic's Edit menu.
struct ReturnPoint {
    // The project file Logic's main window showed; none without a main
    // window or a file.
    std::optional<std::filesystem::path> document;
    // True only when the window's edited state was read and was false.
    bool savedBefore = false;
    // The first item of Logic's Edit menu then; none when unreadable.
    std::optional<std::string> undoTitleBefore;
    // The exact Undo titles this operation's changes leave ("Undo Renaming"),
    // each once. Used as a set.
    std::vector<std::string> steps;
    // How many undoable changes the operation made. The user's own earlier
    // step may carry one of our titles too, so going back never presses
    // Undo more often than this.
    int64_t stepCount = 0;
    // The whole track list (not the rows Logic happens to hold around the
    // screen), one entry a row: the name, in square brackets for a stack.
    std::vector<std::string> structureBefore;
    // Present only when the point was made with kinds.
    std::optional<TrackKinds> kindsBefore;
    // The most Edit › Undo presses going back may make.
    int64_t maxUndoSteps = 12;

    // Records `changes` undoable changes that leave this title, and adds the
    // title once. Empty text and the bare "Undo" (nothing to undo, or Logic
    // still filling the item in) name no step and are not recorded, so they
    // can never pass for one of ours. Call it after every change (or once
    // with the count of a run's changes).
    void addStep(std::string_view undoTitle, int64_t changes = 1);
    // Whether this exact title is one of ours (byte for byte; a same-kind
    // title with other details is someone else's step).
    bool hasStep(std::string_view undoTitle) const;

    bool operator==(const ReturnPoint&) const = default;
};

// The ways back a caller may offer (std::hash works on it as on any enum).
enum class ReturnOption { undoOperation, revertToSaved, keep };

// All cases in their listing order.
inline constexpr std::array<ReturnOption, 3> allReturnOptions{ReturnOption::undoOperation,
                                                              ReturnOption::revertToSaved, ReturnOption::keep};
// "undoOperation", "revertToSaved", "keep".
std::string_view rawValue(ReturnOption option);
// None for any other text.
std::optional<ReturnOption> returnOptionFromRaw(std::string_view raw);
std::ostream& operator<<(std::ostream& out, ReturnOption option);

// How going back ended, with one finished English sentence. Equal when the
// kind and the sentence are.
class ReturnResult {
public:
    enum class Kind { done, partial, failed };

    static ReturnResult done(std::string sentence) { return {Kind::done, std::move(sentence)}; }
    static ReturnResult partial(std::string sentence) { return {Kind::partial, std::move(sentence)}; }
    static ReturnResult failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }

    Kind kind() const { return kind_; }
    const std::string& sentence() const { return sentence_; }
    bool isDone() const { return kind_ == Kind::done; }
    // "done(...)", "partial(...)", "failed(...)".
    std::string description() const;

    bool operator==(const ReturnResult&) const = default;

private:
    ReturnResult(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
    Kind kind_;
    std::string sentence_;
};
std::ostream& operator<<(std::ostream& out, const ReturnResult& result);

}  // namespace tavrel::ProjectSafety
