#include "QVXCore/Export/LogicExportEnvironment.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Cleanup/LogicCleanTracks.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/SaveBeforeChange.h"
#include "QVXCore/Master/MasterBouncer.h"
#include "QVXCore/Projects/ProjectBundleReader.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ExportRun::Report;

Report failed(std::string_view sentence) { return {false, std::string(sentence), {}}; }

std::optional<fs::path> resolved(const std::optional<fs::path>& url) {
    if (!url) return std::nullopt;
    std::error_code error;
    auto path = fs::weakly_canonical(*url, error);
    if (error) path = *url;
    return path.lexically_normal();
}

// Both present and the same file once links are resolved.
bool sameFile(const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
    if (!a || !b) return false;
    auto left = resolved(a)->string(), right = resolved(b)->string();
    while (left.size() > 1 && left.back() == '/') left.pop_back();
    while (right.size() > 1 && right.back() == '/') right.pop_back();
    return left == right;
}

LogicDocumentState frontDocument(int32_t pid) {
    const auto window = LogicDocument::mainWindow(pid);
    return window ? LogicDocument::stateOfWindow(*window) : LogicDocumentState{};
}

// Every document window of Logic (dialogs and sheets left out), url or not.
std::vector<LogicDocumentState> documentWindows(int32_t pid) {
    std::vector<LogicDocumentState> out;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid)))
        if (!LogicDialog::isDialog(window)) out.push_back(LogicDocument::stateOfWindow(window));
    return out;
}

bool showsDialog(int32_t pid) {
    return std::ranges::any_of(LogicDialog::sheets(pid), [](const auto& w) { return LogicDialog::isDialog(w); });
}

// Whether the project that was in front is gone: no window shows its file
// (an unsaved project: Logic has no main window any more).
bool isClosed(const LogicDocumentState& front, int32_t pid) {
    if (!front.url) return !LogicDocument::mainWindow(pid);
    const auto states = LogicDocument::states(pid);
    return std::ranges::none_of(states, [&](const LogicDocumentState& s) { return sameFile(front.url, s.url); });
}

std::string nameOf(const fs::path& project) { return project.stem().string(); }

// What the opening task leaves for the caller; shared, because a launch that
// hangs outlives the call that gave up on it.
struct OpenBox {
    std::mutex lock;
    bool done = false;
    ProjectLibrary::OpenResult opened = ProjectLibrary::OpenResult::failed("not started");
    bool ready = false;
};

}  // namespace

LogicExportEnvironment::LogicExportEnvironment(int32_t pid, std::optional<ProjectSafety::ReturnPoint> returnPoint)
    : pid_(pid), passPoint_(std::move(returnPoint)) {}

// MARK: Front

ExportRun::Front LogicExportEnvironment::front() {
    auto reading = frontDocument(pid_);
    if (!reading.url) {
        (void)LogicFront::bringForward(pid_, frontSeconds);
        reading = frontDocument(pid_);
    }
    ExportRun::Front front;
    front.url = reading.url ? std::optional<fs::path>(reading.url->lexically_normal()) : std::nullopt;
    for (const auto& window : documentWindows(pid_)) {
        const bool isFront = (window.url && reading.url) ? sameFile(window.url, reading.url)
                                                         : (!window.url && !reading.url);
        if (!isFront && window.edited == true) {
            front.otherUnsaved = true;
            break;
        }
    }
    if (!reading.url && reading.title && reading.title->starts_with("Untitled"))
        front.name = "Untitled";
    else if (reading.url)
        front.name = nameOf(*reading.url);
    front.edited = reading.edited;
    return front;
}

// MARK: Open

ExportRun::Report LogicExportEnvironment::open(const ExportRun::URL& project) {
    const auto name = nameOf(project);
    auto box = std::make_shared<OpenBox>();
    DAWAnswerer answerer(
        "Logic", false, [pid = pid_] { return DAWAnswerer::dialogWindows(pid); },
        [pid = pid_] { activateApplication(pid); });

    auto task = [box, launch = launch, wait = waitUntilOpen, project] {
        auto opened = launch ? launch(project) : ProjectLibrary::OpenResult::failed("not started");
        bool ready = false;
        if (opened.kind() == ProjectLibrary::OpenResult::Kind::opened) ready = wait && wait(openSeconds);
        std::lock_guard guard(box->lock);
        box->opened = std::move(opened);
        box->ready = ready;
        box->done = true;
    };
    if (startTask)
        startTask(std::move(task));
    else
        std::thread(std::move(task)).detach();

    // A launch that never comes back must not hold the run for ever.
    auto& clock = platform::clock();
    const auto giveUp = clock.deadlineAfter(platform::Seconds(openSeconds + openMarginSeconds));
    bool done = false;
    ProjectLibrary::OpenResult opened = ProjectLibrary::OpenResult::failed("not started");
    bool ready = false;
    for (;;) {
        {
            std::lock_guard guard(box->lock);
            if (box->done) {
                done = true;
                opened = box->opened;
                ready = box->ready;
            }
        }
        if (done || clock.monotonicNow() >= giveUp) break;
        if (!DriveStop::pause(DriveStop::pausePollSeconds)) return failed(DriveStop::message);
    }
    if (done && opened.kind() == ProjectLibrary::OpenResult::Kind::failed) return failed(opened.sentence());
    if (!done || !ready) {
        auto summary = name + " did not appear in Logic within two minutes.";
        if (const auto stuck = answerer.stuckQuestion())
            summary += " Logic is asking \"" + *stuck + "\", and no answer to it is safe to choose for you.";
        summary += " Look at Logic.";
        return {false, summary, {}, answerer.takeLines()};
    }

    const auto start = clock.monotonicNow();
    // The moment Logic last went quiet; none while it shows something.
    bool quiet = false;
    platform::MonoTime quietSince = start;
    while (std::chrono::duration<double>(clock.monotonicNow() - start).count() < settleSeconds) {
        if (!DriveStop::pause(settlePauseSeconds)) return failed(DriveStop::message);
        (void)answerer.answerOnce(clock.monotonicNow());
        if (answerer.stuckQuestion()) break;
        if (sameFile(frontDocument(pid_).url, project)) {
            if (showsDialog(pid_)) {
                quiet = false;
            } else {
                if (!quiet) quietSince = clock.monotonicNow();
                quiet = true;
                if (std::chrono::duration<double>(clock.monotonicNow() - quietSince).count() >= quietSeconds) break;
            }
        } else {
            quiet = false;
        }
    }
    auto lines = answerer.takeLines();
    if (showsDialog(pid_)) {
        std::string part = "something.";
        if (const auto stuck = answerer.stuckQuestion())
            part = "\"" + *stuck + "\" \u2014 no answer to it is safe to choose for you.";
        return {false, "Logic is asking about " + name + ": " + part + " Answer it in Logic, then run again.", {},
                std::move(lines)};
    }
    if (!sameFile(frontDocument(pid_).url, project)) return failed("Logic's front window is not " + name + ".");
    passPoint_.reset();
    std::string summary = "Opened.";
    for (const auto& line : lines) summary += " " + line;
    return {true, summary, {}, std::move(lines)};
}

// MARK: Save

bool LogicExportEnvironment::save() {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto reading = frontDocument(pid_);
    if (reading.edited != false && !ProjectSafety::save(pid_, saveSeconds)) return false;
    auto point = ProjectSafety::makeReturnPoint(pid_, true);
    point.maxUndoSteps = undoBudget;
    passPoint_ = point;
    return point.savedBefore;
}

std::optional<std::string> LogicExportEnvironment::runNote() const { return ProjectSafety::lastSaveProblem(); }

void LogicExportEnvironment::merge(const ProjectSafety::ReturnPoint& other) {
    if (!passPoint_) return;
    for (const auto& step : other.steps)
        if (std::ranges::find(passPoint_->steps, step) == passPoint_->steps.end()) passPoint_->steps.push_back(step);
    passPoint_->maxUndoSteps += other.maxUndoSteps;
}

std::optional<double> LogicExportEnvironment::projectRate() {
    const auto reading = frontDocument(pid_);
    if (!reading.url) return std::nullopt;
    const Redactor redactor(Redactor::newSalt(), false);
    const auto info = ProjectBundleReader::read(*reading.url, redactor);
    if (!info || !info->sampleRate) return std::nullopt;
    return static_cast<double>(*info->sampleRate);
}

bool LogicExportEnvironment::mute(int number, bool on, TrackListSurface* surface) {
    if (setMute) return setMute(number, on, pid_, surface);
    return LogicCleanTracks::setMute(number, on, pid_, surface);
}

MasterBounceResult LogicExportEnvironment::bounce(const MasterSpec& spec, const fs::path& folder,
                                                  const std::string& name) {
    const auto rate = projectRate();
    if (bounceMaster) return bounceMaster(spec, pid_, folder, name, rate);
    MasterBouncer bouncer(spec, 3600);
    return bouncer.bounce(pid_, folder, name, rate);
}

// MARK: Close

ExportRun::Report LogicExportEnvironment::close(bool saveFirst) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto window = LogicDocument::mainWindow(pid_);
    if (!window) return failed(nothingInFront);
    const auto front = LogicDocument::stateOfWindow(*window);
    if (!front.url && !front.title) return failed(nothingInFront);

    if (saveFirst && front.edited != false && !ProjectSafety::save(pid_, saveSeconds)) return failed(saveNotConfirmed);

    auto seen = LogicDialog::sheets(pid_);
    if (!LogicMenu::press({"File", "Close Project"}, pid_).wasPressed()) return failed(closeUnavailable);

    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(closeSeconds));
    auto closedNow = [&] {
        passPoint_.reset();
        return Report{true, std::string(closed), {}};
    };
    while (clock.monotonicNow() < deadline) {
        if (isClosed(front, pid_)) return closedNow();
        if (const auto question = LogicDialog::waitForSheet(pid_, seen, 0.01)) {
            std::optional<platform::AXElement> dontSave;
            if (!saveFirst) {
                dontSave = LogicDialog::find("Don\u2019t Save", "AXButton", *question);
                if (!dontSave) dontSave = LogicDialog::find("Don't Save", "AXButton", *question);
            }
            if (!dontSave) {
                (void)LogicDialog::cancel(*question);
                return failed(askedUnexpected);
            }
            (void)AXSafe::perform(*dontSave, "AXPress", LogicDialog::closingPressTimeoutSeconds);
            seen.push_back(*question);
        }
        clock.sleep(platform::Seconds(closePollSeconds));
    }
    return isClosed(front, pid_) ? closedNow() : failed(notClosedInTime);
}

}  // namespace tavrel
