#include "QVXCore/Logic/FolderExpander.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/UserActivity.h"

#include <algorithm>
#include <ranges>

namespace tavrel::FolderExpander {

using platform::AXElement;
using platform::AXError;
using platform::InputEvent;
using platform::InputEventType;
using platform::ScreenPoint;
using platform::Seconds;
namespace ModifierFlag = platform::ModifierFlag;

std::string ClickResult::description() const {
    if (kind_ == Kind::clicked) return "clicked";
    return "refused(\"" + sentence_ + "\")";
}

std::ostream& operator<<(std::ostream& out, const ClickResult& result) { return out << result.description(); }

namespace {

void pause(double seconds) { platform::clock().sleep(Seconds(seconds)); }

std::string folderSentence(int64_t number, std::string_view rest) {
    return "Folder " + std::to_string(number) + ": " + std::string(rest);
}

// The name the user knows a process by; none when it is not a running
// application or has no name.
std::optional<std::string> applicationName(int32_t pid) {
    for (auto& application : platform::workspace().runningApplications())
        if (application.pid == pid && application.localizedName && !application.localizedName->empty())
            return application.localizedName;
    return std::nullopt;
}

// Both Option keys down and up again, without marking an action of their own.
void releaseOptionKeys() {
    for (const uint16_t key : {leftOptionKey, rightOptionKey}) {
        ActionMarks::post(InputEvent::modifierChange(key, ModifierFlag::option));
        pause(afterOptionKeySeconds);
        ActionMarks::post(InputEvent::modifierChange(key, 0));
        pause(afterOptionKeySeconds);
    }
    pause(beforeModifierReadSeconds);
}

bool optionReleased() { return (platform::eventPoster().modifierFlags() & ModifierFlag::option) == 0; }

// A refusal that came from the user stopping the drive (Esc) or never
// keeping still: every later click would be refused the same way.
bool endsTheRun(const ClickResult& result) {
    return !result.wasClicked() && (DriveStop::isPressed() || result.sentence().starts_with("Stopped:"));
}

// The numbers of the header rows Logic holds now; none without the group.
// On a long list Logic holds about a screenful, so their count says nothing
// about a stack opening or shutting.
std::optional<std::vector<int>> heldNumbers(int32_t pid) {
    auto header = TrackSelection::tracksHeader(pid);
    if (!header) return std::nullopt;
    std::vector<int> numbers;
    for (const auto& row : TrackSelection::trackHeaders(*header)) numbers.push_back(row.number);
    return numbers;
}

// Whether the stack reads open: by its triangle's value, or, where that
// cannot be read, by whether the next held row is numbered one more (its
// members show). None when its row is not held.
std::optional<bool> readsOpen(int32_t pid, int64_t number) {
    auto header = TrackSelection::tracksHeader(pid);
    if (!header) return std::nullopt;
    const auto rows = TrackSelection::trackHeaders(*header);
    const auto it = std::ranges::find(rows, number, [](const TrackSelection::HeaderRow& row) {
        return static_cast<int64_t>(row.number);
    });
    if (it == rows.end()) return std::nullopt;
    const auto deadline = platform::clock().deadlineAfter(Seconds(triangleSearchSeconds));
    if (auto triangle = AXSearch::firstDisclosureTriangle(it->element, triangleSearchCap, deadline, triangleSearchDepth))
        if (auto value = AXSafe::number(*triangle)) return *value != 0;
    const auto next = std::next(it);
    return next != rows.end() && next->number == number + 1;
}

// After a click or an Undo: pauses `waitSeconds`, then looks until the stack
// reads as wanted, for at most stackStateSeconds in all (Logic may take its
// time). The last reading: none when the stack's row was never held.
std::optional<bool> waitForStack(int32_t pid, int64_t number, bool wantOpen, double waitSeconds) {
    const auto deadline = platform::clock().deadlineAfter(Seconds(std::max(waitSeconds, stackStateSeconds)));
    pause(waitSeconds);
    while (true) {
        const auto open = readsOpen(pid, number);
        if (open == wantOpen || platform::clock().monotonicNow() >= deadline) return open;
        pause(stackPollSeconds);
    }
}

std::optional<Folder> folderNumbered(const std::vector<Folder>& list, int64_t number) {
    auto it = std::ranges::find(list, number, &Folder::number);
    if (it == list.end()) return std::nullopt;
    return *it;
}

bool readsClosed(const AXElement& triangle) {
    auto value = AXSafe::number(triangle);
    return value && *value == 0;
}

}  // namespace

ClickResult click(const AXElement& triangle, int32_t pid, bool withOption) {
    if (auto wait = UserActivity::waitForStillness(stillSeconds); !wait) return ClickResult::refused(wait.sentence);

    if (!LogicFront::isFrontmost(pid) && !LogicFront::bringForward(pid, clickFrontLimitSeconds))
        return ClickResult::refused("Logic could not be brought to the front.");

    const auto frame = AXSafe::frame(triangle);
    if (!frame || frame->size.width <= smallestTargetPoints || frame->size.height <= smallestTargetPoints)
        return ClickResult::refused("The target has no usable position.");
    const ScreenPoint centre{frame->minX() + frame->size.width / 2, frame->minY() + frame->size.height / 2};

    auto hit = platform::accessibility().elementAtPosition(AXSafe::application(pid), static_cast<float>(centre.x),
                                                           static_cast<float>(centre.y));
    if (!hit || !*hit) {
        const AXError error = hit ? AXError::noValue : hit.error();
        return ClickResult::refused("Nothing answers at that position (" + AXSafe::errorName(error) + ").");
    }
    if (!(*hit == triangle)) {
        const auto role = AXSafe::string(*hit, "AXRole").value_or("?");
        return ClickResult::refused("Something else (" + role + ") is at the target's position. Not clicking.");
    }

    const auto owner = LogicTrackColor::windowOwner(LogicTrackColor::onScreenWindows(), centre);
    if (owner != pid) {
        const auto name = owner ? applicationName(*owner) : std::nullopt;
        return ClickResult::refused("The window of " + name.value_or("another app") +
                                    " is over the target. Not clicking.");
    }

    const uint64_t buttonFlags = withOption ? ModifierFlag::option : 0;
    UserActivity::beginAction();
    const auto before = platform::eventPoster().mouseLocation();
    // Once one event cannot be posted, the rest are not.
    const InputEvent clickEvents[] = {
        InputEvent::mouse(InputEventType::mouseMoved, centre),
        InputEvent::mouse(InputEventType::leftMouseDown, centre).withFlags(buttonFlags),
        InputEvent::mouse(InputEventType::leftMouseUp, centre).withFlags(buttonFlags),
    };
    bool posted = true;
    for (const auto& event : clickEvents) {
        posted = ActionMarks::post(event);
        if (!posted) break;
        pause(event.type == InputEventType::mouseMoved ? afterMoveSeconds : afterButtonSeconds);
    }
    if (posted && withOption) releaseOptionKeys();
    if (before) ActionMarks::post(InputEvent::mouse(InputEventType::mouseMoved, *before));
    UserActivity::endAction();
    if (!posted) return ClickResult::refused("Could not create the click.");
    return ClickResult::clicked();
}

std::optional<std::string> open(const AXElement& triangle, int32_t pid, bool withOption) {
    auto result = click(triangle, pid, withOption);
    if (result.wasClicked()) return std::nullopt;
    return result.sentence();
}

bool releaseOption() {
    ActionMarks::Action action;
    releaseOptionKeys();
    return optionReleased();
}

std::vector<Folder> folders(const AXElement& trackHeaders, bool closedOnly) {
    std::vector<Folder> found;
    for (const auto& row : TrackSelection::trackHeaders(trackHeaders)) {
        const auto deadline = platform::clock().deadlineAfter(Seconds(triangleSearchSeconds));
        auto triangle = AXSearch::firstDisclosureTriangle(row.element, triangleSearchCap, deadline, triangleSearchDepth);
        if (!triangle) continue;
        if (closedOnly) {
            // Open reads as any number but 0; an unreadable value counts as shut.
            auto value = AXSafe::number(*triangle);
            if (value && *value != 0) continue;
        }
        found.push_back({row.number, *triangle});
    }
    return found;
}

Record openAll(int32_t pid, int passes, double waitSeconds) {
    (void)LogicFront::bringForward(pid, listFrontLimitSeconds);
    Record record;
    for (int pass = 0; pass < passes; ++pass) {
        auto header = TrackSelection::tracksHeader(pid);
        if (!header) {
            record.failures.push_back("Track list not found.");
            return record;
        }
        std::vector<int64_t> pending;
        for (const auto& folder : folders(*header, true))
            if (std::ranges::find(record.opened, folder.number) == record.opened.end())
                pending.push_back(folder.number);
        if (pending.empty()) return record;

        bool openedAny = false;
        for (const int64_t number : pending) {
            // Each click moves the rows below it: look everything up afresh.
            auto fresh = TrackSelection::tracksHeader(pid);
            if (!fresh) continue;
            auto folder = folderNumbered(folders(*fresh, true), number);
            if (!folder) continue;
            const auto result = click(folder->triangle, pid, false);
            if (!result.wasClicked()) {
                record.failures.push_back(folderSentence(number, result.sentence()));
                if (endsTheRun(result)) return record;
                continue;
            }
            if (waitForStack(pid, number, true, waitSeconds) == true) {
                record.opened.push_back(number);
                openedAny = true;
            } else {
                record.failures.push_back(folderSentence(number, "clicked, but no rows appeared."));
            }
        }
        if (!openedAny) return record;
    }
    return record;
}

void close(Record& record, int32_t pid, double waitSeconds) {
    if (record.opened.empty()) {
        record.restored = true;
        return;
    }
    (void)LogicFront::bringForward(pid, listFrontLimitSeconds);
    bool failed = false;
    for (const int64_t number : record.opened | std::views::reverse) {
        auto header = TrackSelection::tracksHeader(pid);
        auto folder = header ? folderNumbered(folders(*header, false), number) : std::nullopt;
        if (!folder) {
            failed = true;
            continue;
        }
        // Shut already (by the user, or by an Undo): a click would open it.
        if (readsClosed(folder->triangle)) continue;
        const auto result = click(folder->triangle, pid, false);
        if (!result.wasClicked()) {
            record.failures.push_back(folderSentence(number, "could not be closed again."));
            failed = true;
            if (endsTheRun(result)) break;
            continue;
        }
        if (waitForStack(pid, number, false, waitSeconds) != false) {
            record.failures.push_back(folderSentence(number, "closing it removed no rows."));
            failed = true;
        }
    }
    record.restored = !failed;
}

void undo(Record& record, int32_t pid, double waitSeconds) {
    std::size_t remaining = record.opened.size();
    if (remaining == 0) {
        record.restored = true;
        return;
    }
    while (remaining > 0) {
        // An exact English title: in another language Undo is never used.
        // Right after an Undo Logic reads a bare "Undo" until it has named
        // the step now on top, so the title is read once it has settled.
        if (LogicMenu::settledUndoTitle(pid) != undoTitle) break;
        // Undo shuts the last stack opened that is still open.
        const int64_t number = record.opened[remaining - 1];
        const auto before = heldNumbers(pid);
        if (!UserActivity::waitForStillness(stillSeconds)) break;
        LogicMenu::PressResult pressed = LogicMenu::PressResult::pressed();
        {
            ActionMarks::Action action;
            pressed = LogicMenu::pressUndo(pid);
        }
        if (!pressed.wasPressed()) break;
        auto open = waitForStack(pid, number, false, waitSeconds);
        // Its row out of what Logic holds: the rows it holds must have moved.
        if (!open) {
            const auto after = heldNumbers(pid);
            if (before && after && *after != *before) open = false;
        }
        if (open != false) {
            record.failures.push_back("Undo did not close a folder.");
            break;
        }
        if (--remaining == 0) {
            record.restored = true;
            return;
        }
    }
    // Undo shuts the last opened first, so the first ones are still open.
    Record rest;
    rest.opened.assign(record.opened.begin(), record.opened.begin() + static_cast<std::ptrdiff_t>(remaining));
    close(rest, pid, waitSeconds);
    record.failures.insert(record.failures.end(), rest.failures.begin(), rest.failures.end());
    record.restored = rest.restored;
}

}  // namespace tavrel::FolderExpander
