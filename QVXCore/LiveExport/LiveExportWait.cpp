// Waiting for Live's render: the folder and Live's windows watched until
// the files stop changing, Live asks something it must not be answered for,
// the user presses Esc, or an hour has passed.

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

using platform::AXElement;

double since(platform::MonoTime from) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - from).count();
}

std::string signature(const std::vector<fs::path>& files) {
    std::string out;
    for (const auto& file : files) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        if (!out.empty()) out += "|";
        out += file.string() + ":" + std::to_string(error ? 0 : size);
    }
    return out;
}

}  // namespace

std::vector<fs::path> LiveExportEnvironment::listing(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.starts_with(".")) {
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error)) files.push_back(it->path());
    }
    files = audioFiles(files, {"wav", "aif", "aiff", "flac", "mp3"});
    std::ranges::sort(files, [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    return files;
}

LiveExportEnvironment::WaitOutcome LiveExportEnvironment::waitForExport(const fs::path& folder,
                                                                        const std::vector<AXElement>& windowsBefore,
                                                                        int expected, const AXElement& savePanel,
                                                                        const AXElement& exportWindow) const {
    WaitOutcome outcome;
    auto& clock = platform::clock();
    const auto start = clock.monotonicNow();
    auto lastChange = start;
    std::string previous;
    while (since(start) < 3600) {
        if (DriveStop::isPressed()) {
            outcome.files = listing(folder);
            outcome.failure = std::string(DriveStop::message);
            return outcome;
        }
        clock.sleep(platform::Seconds(0.5));
        const auto files = listing(folder);
        const auto now = signature(files);
        if (AXSafe::string(savePanel, "AXRole")) {
            if (since(start) > 30) {
                outcome.files = files;
                outcome.failure = "Live's save panel is still open after 30 s: " + windowText(savePanel) + ".";
                return outcome;
            }
            lastChange = clock.monotonicNow();
            continue;
        }
        bool active = false;
        for (const auto& window : AXSafe::windows(AXSafe::application(pid_))) {
            if (window == exportWindow || std::ranges::find(windowsBefore, window) != windowsBefore.end()) continue;
            Counter counter = 0;
            if (findDescribed(window, 0, 12, counter, labelSet("Rendered Track Chooser"))) continue;
            counter = 0;
            if (findProgressIndicator(window, 0, 8, counter)) {
                active = true;
                continue;
            }
            std::vector<CollectedControl> controls;
            auto budget = LogicDialog::walkBudget();
            (void)LogicDialog::collectControls(window, "0", 0, 8, LogicDialog::controlRoles(), controls, budget);
            const auto buttons = LiveExport::dialogButtons(controls);
            if (buttons.empty() || std::ranges::all_of(buttons, [](const LiveExport::Button& b) {
                    const auto lower = Text::lowercased(b.label);
                    return lower == "cancel" || lower == "stop";
                })) {
                active = true;
                continue;
            }
            const auto text = windowText(window);
            std::vector<DAWQuestionReader::Button> titled;
            for (const auto& b : buttons) titled.push_back({b.label, b.element});
            if (isPlainNotice(titled)) {
                (void)AXSafe::perform(buttons.front().element, "AXPress", 0.35f);
                outcome.lines.push_back("Live said: " + text + " \u2014 answered " + buttons.front().label);
                active = true;
                continue;
            }
            std::string labels;
            for (const auto& b : buttons) labels += (labels.empty() ? "" : " / ") + b.label;
            outcome.files = files;
            outcome.failure = "Live asks: " + text + " (" + labels + ") \u2014 left for you to answer in Live.";
            return outcome;
        }
        if (now != previous || active) lastChange = clock.monotonicNow();
        previous = now;
        const double quiet = since(lastChange);
        if (!files.empty()) {
            if (quiet >= 3 && !active && (static_cast<int>(files.size()) >= expected || quiet >= 20)) {
                outcome.files = files;
                return outcome;
            }
        } else if (!active && quiet >= 180) {
            outcome.failure = "Live wrote nothing within three minutes, and showed no progress.";
            return outcome;
        }
    }
    outcome.files = listing(folder);
    outcome.failure = "The export did not finish within an hour.";
    return outcome;
}

}  // namespace tavrel
