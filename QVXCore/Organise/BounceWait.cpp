#include "QVXCore/Organise/BounceWait.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Organise/BounceCandidates.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tavrel::BounceWait {

namespace {

namespace fs = std::filesystem;

double since(platform::MonoTime then) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - then).count();
}

bool progressShows(int32_t pid) {
    const auto windows = LogicDialog::sheets(pid);
    return std::any_of(windows.begin(), windows.end(),
                       [](const platform::AXElement& window) { return LogicDialog::showsBounceProgress(window); });
}

// Stops a bounce that outran the time limit, the way Esc does.
Stop stopRunningBounce(int32_t pid) {
    if (!progressShows(pid) || !LogicDialog::stopBounce(pid)) return Stop::none;
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(stopGoneSeconds));
    while (clock.monotonicNow() < deadline) {
        clock.sleep(platform::Seconds(pollSeconds));
        if (!progressShows(pid)) return Stop::stopped;
    }
    return Stop::stillShowing;
}

}  // namespace

std::string stopNote(const Outcome& outcome) {
    switch (outcome.stop) {
        case Stop::none: return {};
        case Stop::stopped: return " The bounce was stopped.";
        case Stop::stillShowing: return " The bounce was asked to stop but still shows in Logic.";
    }
    return {};
}

std::string timedOutSentence(const Outcome& outcome) {
    return "Logic did not finish the bounce in time." + stopNote(outcome);
}

std::string fileSignature(const fs::path& project, const std::string& relative) {
    std::error_code error;
    const auto size = fs::file_size(project / relative, error);
    return fmt::format("{}:{}", relative, error ? 0 : size);
}

std::string signature(const fs::path& project, const std::vector<std::string>& files) {
    std::string joined;
    for (const auto& file : files) {
        if (!joined.empty()) joined += "|";
        joined += fileSignature(project, file);
    }
    return joined;
}

std::vector<std::string> newFiles(const fs::path& project, const std::set<std::string>& before) {
    std::vector<std::string> files;
    for (const auto& file : projectAudioFiles(project))
        if (!before.contains(file)) files.push_back(file);
    return files;
}

bool isMeasurable(const std::string& relative) {
    static constexpr std::array<std::string_view, 4> endings{"wav", "aif", "aiff", "caf"};
    auto extension = fs::path(relative).extension().string();
    if (extension.empty()) return false;
    extension = Text::lowercased(extension.substr(1));
    return std::find(endings.begin(), endings.end(), extension) != endings.end();
}

bool hasSound(const fs::path& project, const std::string& relative) {
    if (!isMeasurable(relative)) return false;
    const auto measured = StemVerifier::measureFile(project / relative, StemVerifier::measuringFloorDb);
    return measured && !measured->silent;
}

Outcome wait(int32_t pid, const fs::path& project, const std::set<std::string>& before, const Options& options,
             DAWAnswerer* answerer, std::vector<std::string>& answered) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(options.limitSeconds));
    auto lastChange = clock.monotonicNow();
    std::optional<platform::MonoTime> goneSince;
    bool progressSeen = false;
    std::string last;
    Outcome outcome;
    const auto timedOut = [&] {
        outcome.end = End::timedOut;
        outcome.stop = stopRunningBounce(pid);
        return outcome;
    };
    if (!(clock.monotonicNow() < deadline)) return timedOut();
    for (;;) {
        clock.sleep(platform::Seconds(pollSeconds));
        if (answerer) {
            if (answerer->answerOnce(clock.monotonicNow())) lastChange = clock.monotonicNow();
            for (auto& line : answerer->takeLines()) answered.push_back(std::move(line));
            if (auto stuck = answerer->stuckText()) {
                outcome.end = End::stuck;
                outcome.stuckText = std::move(stuck);
                return outcome;
            }
        }
        outcome.newFiles = newFiles(project, before);
        const bool progress = progressShows(pid);
        if (progress) {
            progressSeen = true;
            goneSince.reset();
        } else if ((progressSeen || DriveStop::wasPressed()) && outcome.newFiles.empty()) {
            // A bounce the user stopped may be gone before a poll saw it.
            if (!goneSince) goneSince = clock.monotonicNow();
            if (since(*goneSince) > progressGoneSeconds) {
                outcome.end = DriveStop::wasPressed() ? End::stopPressed : End::stoppedItself;
                return outcome;
            }
        }
        if (!outcome.newFiles.empty()) {
            const auto now = signature(project, outcome.newFiles);
            if (now != last) {
                last = now;
                lastChange = clock.monotonicNow();
            } else if (!progress && since(lastChange) >= settleSeconds &&
                       (!options.needsUndoItem || LogicMenu::undoTitle(pid).has_value())) {
                // A file that holds still while Logic still shows progress
                // is a writer that paused, not a finished bounce.
                outcome.end = End::settled;
                return outcome;
            }
        }
        if (!(clock.monotonicNow() < deadline)) return timedOut();
    }
}

}  // namespace tavrel::BounceWait
