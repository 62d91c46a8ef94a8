#include "QVXCore/Export/DAWAnswerer.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Logic/LogicDialog.h"

#include <algorithm>

namespace tavrel {

namespace DAWQuestionReader {

namespace {

constexpr int walkCap = 2000;
constexpr double walkSeconds = 2.0;

}  // namespace

std::string Seen::question() const {
    if (!texts.empty()) return texts.front();
    return title;
}

Seen read(const platform::AXElement& window) {
    Seen seen;
    seen.title = AXSafe::string(window, "AXTitle").value_or("");
    // The walk looks at every element within reach and keeps what it needs.
    (void)AXSearch::firstMatching(
        window, walkCap, platform::clock().deadlineAfter(platform::Seconds(walkSeconds)), depth,
        [&](const platform::AXElement& element) {
            const auto role = AXSafe::string(element, "AXRole").value_or("");
            if (role == "AXStaticText") {
                if (auto value = AXSafe::string(element, "AXValue")) seen.texts.push_back(*value);
            } else if (role == "AXButton") {
                if (auto title = AXSafe::string(element, "AXTitle")) seen.buttons.push_back({*title, element});
            } else if (role == "AXProgressIndicator" || role == "AXBusyIndicator") {
                seen.busy = true;
            }
            return false;
        });
    return seen;
}

}  // namespace DAWQuestionReader

DAWAnswerer::DAWAnswerer(std::string dawName, bool openedByRun, Windows windows, Forward forward)
    : dawName_(std::move(dawName)), openedByRun_(openedByRun), windows_(std::move(windows)), forward_(std::move(forward)) {}

bool DAWAnswerer::answerOnce(platform::MonoTime now) {
    std::vector<std::string> questions;
    if (windows_) {
        for (const auto& window : windows_()) {
            const auto seen = DAWQuestionReader::read(window);
            // A window showing progress is work under way, not a question.
            if (seen.busy || seen.buttons.empty()) continue;
            questions.push_back(seen.question());
        }
    }
    std::lock_guard guard(lock_);
    std::vector<std::pair<std::string, platform::MonoTime>> showing;
    for (const auto& question : questions) {
        const auto known = std::find_if(showing_.begin(), showing_.end(),
                                        [&](const auto& entry) { return entry.first == question; });
        showing.emplace_back(question, known == showing_.end() ? now : known->second);
    }
    showing_ = std::move(showing);
    lastLook_ = now;
    // No question has an answer that is safe to choose yet.
    return false;
}

std::vector<std::string> DAWAnswerer::takeLines() {
    std::lock_guard guard(lock_);
    return std::exchange(lines_, {});
}

std::optional<std::string> DAWAnswerer::stuckText() const {
    std::lock_guard guard(lock_);
    if (!lastLook_) return std::nullopt;
    for (const auto& [question, since] : showing_) {
        if (std::chrono::duration<double>(*lastLook_ - since).count() >= stuckAfterSeconds)
            return dawName_ + " is asking \"" + question + "\" and no answer to it is safe to choose for you";
    }
    return std::nullopt;
}

std::vector<platform::AXElement> DAWAnswerer::dialogWindows(int32_t pid) { return LogicDialog::openDialogs(pid); }

void activateApplication(int32_t pid) { (void)platform::workspace().activate(pid); }

}  // namespace tavrel
