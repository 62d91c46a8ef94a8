// The wait for the bounced master: the bounce's files, Logic's progress
// sheet and its Edit menu decide when the master is written.

#include "QVXCore/Master/MasterBouncer.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/StemExport/DialogMatch.h"

#include <algorithm>

namespace tavrel {

namespace {

namespace fs = std::filesystem;
using Clock = platform::MonoTime;

constexpr double escPollSeconds = 0.05;
constexpr double quietAfterProgressSeconds = 1.0;
constexpr double quietSeconds = 3.5;

double since(Clock then) { return std::chrono::duration<double>(platform::clock().monotonicNow() - then).count(); }

}  // namespace

std::vector<fs::path> MasterBouncer::bounceFiles(const std::vector<fs::path>& entries, std::string_view name,
                                                 const FolderStamps& before) {
    std::vector<fs::path> files;
    for (const auto& entry : entries) {
        // A file the folder already held is the bounce's only once Logic wrote it.
        if (!newOrChanged(entry, before)) continue;
        const std::string fileName = entry.filename().string();
        if (entry.stem().string().starts_with(name) ||
            (!fileName.starts_with(".") && audioExtensions().contains(extensionOf(entry))))
            files.push_back(entry);
    }
    return files;
}

std::string MasterBouncer::fileSignature(const fs::path& url) {
    std::error_code error;
    auto size = fs::file_size(url, error);
    if (error) size = 0;
    return url.filename().string() + ":" + std::to_string(size);
}

bool MasterBouncer::waitForMaster(const std::string& name, const fs::path& folder, int32_t pid,
                                  const FolderStamps& before, bool undoSeen) {
    const auto start = platform::clock().monotonicNow();
    struct Timing {
        Clock start;
        ~Timing() { Stopwatch::record("master: wait for the mix to be written", start); }
    } timing{start};
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(std::max(0.0, timeout)));
    DAWAnswerer answerer("Logic", false, [pid] { return DAWAnswerer::dialogWindows(pid); },
                         [pid] { activateApplication(pid); });
    Clock lastChange = start, lastBusy = start;
    std::string lastSignature;
    bool busySeen = false;

    auto stopForEsc = [&] {
        LogicDialog::stopBounce(pid);
        stoppedBy = std::string(DriveStop::message);
        return false;
    };

    while (platform::clock().monotonicNow() < deadline) {
        const auto tickEnd = platform::clock().deadlineAfter(platform::Seconds(tickSeconds));
        while (platform::clock().monotonicNow() < tickEnd) {
            if (DriveStop::wasPressed()) return stopForEsc();
            const auto left = std::chrono::duration<double>(tickEnd - platform::clock().monotonicNow()).count();
            platform::clock().sleep(platform::Seconds(std::min(left, escPollSeconds)));
        }
        if (DriveStop::wasPressed()) return stopForEsc();

        (void)answerer.answerOnce(platform::clock().monotonicNow());
        for (auto& line : answerer.takeLines()) answered.push_back(std::move(line));
        if (auto stuck = answerer.stuckText()) {
            stoppedBy = std::move(*stuck);
            return false;
        }

        const auto progress = std::ranges::count_if(LogicDialog::sheets(pid), LogicDialog::showsBounceProgress);
        if (progress > 0) {
            lastBusy = platform::clock().monotonicNow();
            busySeen = true;
        }
        if (since(lastBusy) > stallSeconds && since(lastChange) > stallSeconds) {
            stoppedBy = "Logic has not been bouncing for two minutes and has written nothing new";
            return false;
        }

        const auto files = bounceFiles(folderEntries(folder), name, before);
        std::vector<std::string> parts;
        for (const auto& file : files) parts.push_back(fileSignature(file));
        std::ranges::sort(parts);
        std::string signature;
        for (std::size_t i = 0; i < parts.size(); ++i) signature += (i ? "|" : "") + parts[i];
        if (signature != lastSignature) {
            lastChange = lastBusy = platform::clock().monotonicNow();
            lastSignature = std::move(signature);
            continue;
        }

        std::set<MasterSpec::Format> written;
        for (const auto& file : files)
            if (const auto format = formatOf(file)) written.insert(*format);
        const auto answer = LogicAnswers::from(LogicMenu::undoTitle(pid).has_value(), undoSeen);
        const double quiet = since(lastChange);
        const bool allWritten = std::ranges::includes(written, spec.formats);
        const double threshold = progress == 0 && busySeen ? quietAfterProgressSeconds : quietSeconds;
        if (allWritten && quiet > threshold) {
            if (answer == LogicAnswer::answers) return true;
            if (progress == 0 && ExportDone::isDone(answer, false, quiet)) {
                if (auto note = ExportDone::note(answer)) answered.push_back(std::move(*note));
                return true;
            }
        }
        if (answer == LogicAnswer::answers) undoSeen = true;
    }
    return false;
}

}  // namespace tavrel
