#include "QVXCore/Cleanup/LogicCleanRun.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Cleanup/AudioReplacement.h"
#include "QVXCore/Cleanup/CleanupAnalysis.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Organise/BounceCandidates.h"
#include "QVXCore/Organise/BounceWait.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <set>

namespace tavrel::LogicCleanTracks {

namespace {

namespace fs = std::filesystem;
using platform::AXElement;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

std::vector<std::string> namesOf(const std::vector<ListRow>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    return names;
}

std::vector<std::string> readNames(int32_t pid) { return namesOf(readAll(pid)); }

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

using Bounced = std::pair<std::optional<fs::path>, std::optional<std::string>>;

Bounced failed(std::string message) { return {std::nullopt, std::move(message)}; }

Bounced cancelled(const AXElement& dialog, std::string message) {
    (void)LogicDialog::cancel(dialog);
    return failed(std::move(message));
}

fs::path workFolder() {
    std::random_device device;
    return fs::temp_directory_path() / fmt::format("tavrel-clean-{:08X}", device());
}

void removeFolder(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace

std::string failingChecks(const std::vector<StemCheck>& checks) {
    std::string text;
    for (const auto& check : checks) {
        if (check.passed) continue;
        if (!text.empty()) text += "; ";
        text += check.name + " (" + check.detail + ")";
    }
    return text;
}

Bounced bounceToNewTrack(const std::string& track, const std::string& newName, int32_t pid, const fs::path& project) {
    const auto names = readNames(pid);
    if (std::count(names.begin(), names.end(), track) != 1) return failed("it is not in the track list exactly once.");
    if (std::find(names.begin(), names.end(), newName) != names.end())
        return failed("a track called " + inQuotes(newName) + " is there already.");
    if (!selectAlone(track, pid)) return failed("it could not be selected on its own.");
    const auto before = projectAudioFiles(project);
    const auto sheets = LogicDialog::sheets(pid);

    const auto pressed = LogicMenu::press({"File", "Bounce", "Tracks in Place"}, pid);
    const auto dialog = pressed.wasPressed() ? LogicDialog::waitForSheet(pid, sheets, 6) : std::nullopt;
    if (!dialog) return failed("Logic's Bounce Track In Place did not open.");

    const auto newTrack = LogicDialog::find("New Track", "AXRadioButton", *dialog);
    const auto bypass = LogicDialog::find("Bypass Effect Plug-ins", "AXCheckBox", *dialog);
    const auto automation = LogicDialog::find("Include Volume/Pan Automation", "AXCheckBox", *dialog);
    const auto ok = LogicDialog::find("OK", "AXButton", *dialog);
    if (!newTrack || !bypass || !automation || !ok)
        return cancelled(*dialog, "the bounce dialog is not the one this build knows. Nothing was bounced.");
    std::optional<AXElement> normalise, nameField;
    for (const auto& c : LogicDialog::controls(*dialog)) {
        const auto& v = c.control.value;
        if (!normalise && c.control.role == "AXPopUpButton" && v &&
            (*v == "Off" || *v == "Overload Protection Only" || *v == "On"))
            normalise = c.element;
    }
    for (const auto& c : LogicDialog::controls(*dialog))
        if (!nameField && c.control.role == "AXTextField" && c.control.valueSettable) nameField = c.element;

    if (!DialogControl::ensureChecked(*newTrack))
        return cancelled(*dialog, "New Track would not stay selected. Nothing was bounced.");
    if (!DialogControl::setCheckbox(*bypass, true) || !DialogControl::setCheckbox(*automation, false))
        return cancelled(*dialog, "the bounce options would not stay as set. Nothing was bounced.");
    if (normalise && !LogicDialog::choosePopUpItem(*normalise, "Off"))
        return cancelled(*dialog, "normalising would not stay off. Nothing was bounced.");
    if (nameField) {
        (void)nameField->setAttribute("AXValue", platform::AXValue(newName));
        pause(0.1);
        if (AXSafe::string(*nameField, "AXValue") != newName)
            return cancelled(*dialog, "the new track's name would not stay. Nothing was bounced.");
    }
    auto on = [](const AXElement& element) {
        const auto value = AXSafe::number(element);
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    };
    if (on(*newTrack) != true || on(*bypass) != true || on(*automation) != false ||
        (nameField && AXSafe::string(*nameField, "AXValue") != newName))
        return cancelled(*dialog, "a setting did not read back as intended. Nothing was bounced.");

    (void)AXSafe::perform(*ok, "AXPress", LogicDialog::closingPressTimeoutSeconds);
    (void)LogicDialog::waitUntilGone(*dialog, 10);

    std::vector<std::string> answered;
    const auto waited = BounceWait::wait(pid, project, before, {bounceLimitSeconds, false}, nullptr, answered);
    switch (waited.end) {
        case BounceWait::End::settled: break;
        case BounceWait::End::stopPressed: return failed(std::string(DriveStop::message));
        case BounceWait::End::stuck:
        case BounceWait::End::stoppedItself: return failed("Logic wrote no audio file for the bounce.");
        case BounceWait::End::timedOut:
            // A file still being written is not the bounce's file.
            if (!waited.newFiles.empty()) return failed(BounceWait::timedOutSentence(waited));
            return failed("Logic wrote no audio file for the bounce." + BounceWait::stopNote(waited));
    }
    if (waited.newFiles.size() != 1)
        return failed(fmt::format("Logic wrote {} files for one bounce.", waited.newFiles.size()));

    std::vector<std::string> after;
    for (int read = 0; read < 10; ++read) {
        after = readNames(pid);
        if (after.size() == names.size() + 1) break;
        pause(0.3);
    }
    auto without = after;
    const auto count = std::count(after.begin(), after.end(), newName);
    std::erase(without, newName);
    if (count != 1 || without != names)
        return failed("after the bounce the track list is not the old one plus " + inQuotes(newName) +
                      ". Stopped \u2014 Logic's Undo takes it back.");
    return {project / waited.newFiles.front(), std::nullopt};
}

Result run(const std::vector<Track>& tracks, const Cleanup::Options& options, int32_t pid, const fs::path& originals) {
    DriveStop::Drive drive;
    clearCaches();
    Result result;
    result.originals = originals;

    const auto window = LogicDocument::mainWindow(pid);
    const auto state = window ? LogicDocument::stateOfWindow(*window) : LogicDocumentState{};
    if (!state.url) {
        result.stoppedAt = "The project in Logic could not be identified. Nothing was changed.";
        return result;
    }
    const fs::path project = *state.url;
    (void)LogicFront::bringForward(pid, 4);
    const auto projectFolders = AudioReplacement::projectRoot(project);
    const auto work = workFolder();

    auto stopAt = [&](Step step, const std::string& reason) {
        step.note = reason;
        result.stoppedAt = inQuotes(step.track) + ": " + reason + " The tracks after it were left alone.";
        result.steps.push_back(std::move(step));
        removeFolder(work);
        return result;
    };
    auto replace = [&](const fs::path& original, const fs::path& cleaned) {
        return AudioReplacement::apply({{original, cleaned}}, projectFolders, originals).stoppedAt;
    };

    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& name = tracks[i].name;
        Step step;
        step.track = name;
        const auto [rendered, message] = bounceToNewTrack(name, name + std::string(cleanSuffix), pid, project);
        if (!rendered) return stopAt(std::move(step), message.value_or("it could not be bounced."));
        step.cleanTrack = name + std::string(cleanSuffix);

        const auto kind = tracks[i].kind;
        const auto analysis = Cleanup::Analyzer::analyze(*rendered, kind, options.treatment(kind), options.fades);
        if (!analysis) return stopAt(std::move(step), "its bounced audio could not be read.");
        auto writing = options;
        writing.monoWhenIdentical = false;
        const auto written = Cleanup::Processor::write(*analysis, writing, work / std::to_string(i));
        step.written = written;
        if (written.skipped) {
            step.note = *written.skipped;
            result.steps.push_back(std::move(step));
            continue;
        }
        if (!written.allChecksPass() || !written.clean)
            return stopAt(std::move(step), "the cleaned audio did not pass its checks \u2014 " +
                                               failingChecks(written.checks) +
                                               ". The new track keeps the audio as bounced.");
        if (auto stopped = replace(*rendered, *written.clean)) return stopAt(std::move(step), *stopped);

        if (written.breaths) {
            const auto breathsName = name + std::string(breathsSuffix);
            const auto [breathsFile, breathsMessage] = bounceToNewTrack(name, breathsName, pid, project);
            if (!breathsFile)
                return stopAt(std::move(step), breathsMessage.value_or("its breaths could not be given a track."));
            if (auto stopped = replace(*breathsFile, *written.breaths)) return stopAt(std::move(step), *stopped);
            step.breathTrack = breathsName;
        }

        AXTrackListSurface surface(pid);
        const auto named = rowsNamed(readAll(surface), name);
        if (named.size() != 1 || !setMute(named.front().number, true, pid, &surface))
            return stopAt(std::move(step), "its Mute did not read back as on.");
        step.muted = true;
        result.steps.push_back(std::move(step));
    }
    (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
    removeFolder(work);
    return result;
}

namespace {

std::optional<std::string> deleteListed(const std::string& name, int32_t pid, const std::vector<std::string>& names) {
    if (!selectAlone(name, pid)) return "it could not be selected on its own.";
    if (!LogicMenu::press({"Track", "Delete Track"}, pid).wasPressed()) return "Delete Track could not be pressed.";
    auto expected = names;
    std::erase(expected, name);
    for (int read = 0; read < 10; ++read) {
        pause(0.3);
        if (readNames(pid) == expected) return std::nullopt;
    }
    return "the track list did not read back as the old one without it.";
}

}  // namespace

std::optional<std::string> deleteTrack(const std::string& name, int32_t pid) {
    constexpr std::string_view notOnce = "it is not in the track list exactly once.";
    const auto names = readNames(pid);
    if (std::count(names.begin(), names.end(), name) == 1) return deleteListed(name, pid, names);
    // A clean track beside a source in a stack shut since the clean is
    // reached while a read holds the stack open; the reader shuts it after.
    std::optional<std::string> inside{notOnce};
    AXTrackListSurface surface(pid);
    (void)TrackListReader::read(surface, true, false, TrackListReader::Limits{120, 1000, 150}, std::nullopt,
                                [&](TrackListSurface&, const std::vector<ListRow>&) {
                                    const auto open = readNames(pid);
                                    if (std::count(open.begin(), open.end(), name) == 1)
                                        inside = deleteListed(name, pid, open);
                                });
    return inside;
}

std::optional<std::string> takeBack(const Result& result, int32_t pid) {
    DriveStop::Drive drive;
    clearCaches();
    (void)LogicFront::bringForward(pid, 4);
    auto unmuteFailure = [](const Step& step) { return inQuotes(step.track) + ": its Mute did not read back as off. Stopped."; };

    std::set<std::string> unmuted;
    std::optional<std::string> failure;
    AXTrackListSurface surface(pid);
    // Sources inside shut stacks are reached while this read holds them open.
    (void)TrackListReader::read(
        surface, true, false, TrackListReader::Limits{120, 1000, 150}, std::nullopt,
        [&](TrackListSurface& open, const std::vector<ListRow>& rows) {
            const auto numbers = TrackListReader::numbersByUniqueName(rows);
            for (auto step = result.steps.rbegin(); step != result.steps.rend(); ++step) {
                const auto known = numbers.find(step->track);
                if (!step->muted || known == numbers.end()) continue;
                if (!setMute(known->second, false, pid, &open)) {
                    failure = unmuteFailure(*step);
                    return;
                }
                unmuted.insert(step->track);
            }
        });
    if (failure) return failure;

    for (auto step = result.steps.rbegin(); step != result.steps.rend(); ++step) {
        if (step->muted && !unmuted.contains(step->track)) {
            AXTrackListSurface plain(pid);
            const auto named = rowsNamed(readAll(plain), step->track);
            if (named.size() != 1 || !setMute(named.front().number, false, pid, &plain)) return unmuteFailure(*step);
        }
        for (const auto& made : {step->breathTrack, step->cleanTrack}) {
            if (!made) continue;
            if (auto message = deleteTrack(*made, pid)) return inQuotes(*made) + ": " + *message + " Stopped.";
        }
    }
    return std::nullopt;
}

}  // namespace tavrel::LogicCleanTracks
