#include "QVXCore/Logic/ReturnPoint.h"

#include <algorithm>

namespace tavrel::ProjectSafety {

namespace {

// What the first Edit item reads with nothing to undo, or while Logic is
// still filling it in: it names no step.
constexpr std::string_view bareUndo = "Undo";

}  // namespace

void ReturnPoint::addStep(std::string_view undoTitle, int64_t changes) {
    if (undoTitle.empty() || undoTitle == bareUndo) return;
    if (changes > 0) stepCount += changes;
    if (!hasStep(undoTitle)) steps.emplace_back(undoTitle);
}

bool ReturnPoint::hasStep(std::string_view undoTitle) const {
    if (undoTitle.empty() || undoTitle == bareUndo) return false;
    return std::ranges::find(steps, undoTitle) != steps.end();
}

std::string_view rawValue(ReturnOption option) {
    switch (option) {
        case ReturnOption::undoOperation: return "undoOperation";
        case ReturnOption::revertToSaved: return "revertToSaved";
        case ReturnOption::keep: return "keep";
    }
    return {};
}

std::optional<ReturnOption> returnOptionFromRaw(std::string_view raw) {
    for (const auto option : allReturnOptions)
        if (rawValue(option) == raw) return option;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, ReturnOption option) { return out << rawValue(option); }

std::string ReturnResult::description() const {
    switch (kind_) {
        case Kind::done: return "done(" + sentence_ + ")";
        case Kind::partial: return "partial(" + sentence_ + ")";
        case Kind::failed: return "failed(" + sentence_ + ")";
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const ReturnResult& result) { return out << result.description(); }

}  // namespace tavrel::ProjectSafety
