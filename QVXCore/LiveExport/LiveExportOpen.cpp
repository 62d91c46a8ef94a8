// Opening a set in Live and waiting until Live and our script in it answer.

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel {

namespace {

using platform::AXElement;

constexpr double openSeconds = 120;
constexpr double repeatAfterSeconds = 20;
constexpr double passSeconds = 0.5;
constexpr float pressTimeout = 0.35f;

double since(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

// Half a second in slices of 0.05 s, looking for Esc before each slice.
bool waitHalfSecond() {
    auto& clock = platform::clock();
    const auto until = clock.deadlineAfter(platform::Seconds(passSeconds));
    while (clock.monotonicNow() < until) {
        if (DriveStop::isPressed()) return false;
        const auto left = std::chrono::duration<double>(until - clock.monotonicNow()).count();
        clock.sleep(platform::Seconds(std::min(DriveStop::pausePollSeconds, left)));
    }
    return !DriveStop::isPressed();
}

std::string questionText(const DAWQuestionReader::Seen& seen) {
    std::string text = seen.title;
    for (const auto& t : seen.texts) text += (text.empty() ? "" : " ") + t;
    return text;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : " ") + line;
    return out;
}

std::string apostrophes(std::string text) {
    static constexpr std::string_view curly = "\u2019";
    for (std::size_t at; (at = text.find(curly)) != std::string::npos;) text.replace(at, curly.size(), "'");
    return text;
}

void requestOpen(const std::filesystem::path& url, const std::string& bundle) {
    (void)platform::workspace().openFile(url.string(), bundle);
}

}  // namespace

LiveExportEnvironment::LiveExportEnvironment(std::int32_t pid, std::optional<std::filesystem::path> setURL)
    : pid_(pid), setURL_(std::move(setURL)) {}

std::string LiveExportEnvironment::nameOf(const std::filesystem::path& url) { return url.stem().string(); }

std::string LiveExportEnvironment::setName() const {
    if (setURL_) return nameOf(*setURL_);
    if (const auto window = AXSafe::mainWindow(AXSafe::application(pid_)))
        return AXSafe::string(*window, "AXTitle").value_or("");
    return "";
}

bool LiveExportEnvironment::titleShows(const std::filesystem::path& url) const {
    std::string title;
    if (const auto window = AXSafe::mainWindow(AXSafe::application(pid_)))
        title = AXSafe::string(*window, "AXTitle").value_or("");
    return title.contains(nameOf(url));
}

ExportRun::Front LiveExportEnvironment::front() {
    ExportRun::Front front;
    if (setURL_ && titleShows(*setURL_)) front.url = setURL_;
    front.name = setName();
    return front;
}

void LiveExportEnvironment::noteOpenedHere(const std::filesystem::path& url) { openedHere_.push_back(nameOf(url)); }

ExportRun::Report LiveExportEnvironment::notDone(std::string_view what) {
    return {false, std::string(what) + " is not done in Live \u2014 only exporting the set that is open there."};
}

ExportRun::Report LiveExportEnvironment::close(bool) {
    return {true, "Left open in Live: the next set takes its place, and the last stays open."};
}

bool LiveExportEnvironment::scriptAnswers() const {
    auto bridge = AbletonBridge::connect(AbletonBridge::directory(), ioTimeout, turnTimeout);
    if (!bridge) return false;
    return (*bridge)->tracks().has_value();
}

bool LiveExportEnvironment::isQuestion(const DAWQuestionReader::Seen& seen) const {
    if (seen.busy || seen.buttons.empty() || seen.buttons.size() > 8) return false;
    if (std::ranges::none_of(seen.texts, [](const std::string& t) {
            return !Text::trimmed(t, Text::Trim::spacesAndTabs).empty();
        }))
        return false;
    for (const auto* prefix : {"Edit:", "Mix:", "Score:", "MIDI Editor:", "Tracks:"})
        if (seen.title.starts_with(prefix)) return false;
    return true;
}

std::vector<std::string> LiveExportEnvironment::answerNotices() {
    std::vector<std::string> texts;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid_))) {
        const auto seen = DAWQuestionReader::read(window);
        if (!isQuestion(seen) || !isPlainNotice(seen.buttons)) continue;
        (void)AXSafe::perform(seen.buttons.front().element, "AXPress", pressTimeout);
        texts.push_back(Text::trimmed(questionText(seen), Text::Trim::spacesAndTabs));
    }
    return texts;
}

ExportRun::Report LiveExportEnvironment::open(const std::filesystem::path& url) {
    const std::string name = nameOf(url);
    if (titleShows(url) && scriptAnswers()) {
        setURL_ = url;
        return {true, "Already open in Live."};
    }
    std::optional<platform::RunningApplication> live;
    for (const auto& running : platform::workspace().runningApplications())
        if (running.pid == pid_) live = running;
    if (!live || !live->bundlePath) return {false, "Live is not running."};
    const std::string bundle = live->bundleIdentifier.value_or("com.ableton.live");

    requestOpen(url, bundle);
    const auto start = platform::clock().monotonicNow();
    std::vector<std::string> lines;
    bool repeated = false;
    auto stopped = [&] { return ExportRun::Report(false, std::string(DriveStop::message), {}, lines); };
    do {
        if (!waitHalfSecond()) return stopped();
        for (const auto& window : AXSafe::windows(AXSafe::application(pid_))) {
            const auto seen = DAWQuestionReader::read(window);
            if (!isQuestion(seen)) continue;
            const auto text = questionText(seen);
            if (isPlainNotice(seen.buttons)) {
                (void)AXSafe::perform(seen.buttons.front().element, "AXPress", pressTimeout);
                lines.push_back("Live said \"" +
                                Text::prefixCharacters(Text::trimmed(text, Text::Trim::spacesAndTabs), 120) +
                                "\" \u2014 OK.");
                continue;
            }
            const auto prompt = savePromptName(text);
            if (prompt) {
                // Only the set this run opened and verified last may lose its
                // changes: a same-named set the user opened since is theirs.
                const bool ours = setURL_ && nameOf(*setURL_) == *prompt &&
                                  std::ranges::find(openedHere_, *prompt) != openedHere_.end();
                if (ours) {
                    const auto dontSave = std::ranges::find_if(seen.buttons, [](const auto& b) {
                        return Text::lowercased(apostrophes(b.title)) == "don't save";
                    });
                    if (dontSave != seen.buttons.end()) {
                        (void)AXSafe::perform(dontSave->element, "AXPress", pressTimeout);
                        lines.push_back("Live asked to save \u201C" + *prompt +
                                        "\u201D, which this run opened \u2014 Don't Save: the set on disk stays as "
                                        "it was.");
                        continue;
                    }
                }
                const auto cancel =
                    std::ranges::find_if(seen.buttons, [](const auto& b) { return b.title == "Cancel"; });
                if (cancel != seen.buttons.end()) (void)AXSafe::perform(cancel->element, "AXPress", pressTimeout);
                return {false,
                        "Live asked to save \u201C" + *prompt + "\u201D before opening " + name +
                            ". That set is yours, so nothing was answered: save or close it in Live, then export "
                            "again.",
                        {},
                        lines};
            }
            return {false,
                    "Live is asking something while opening " + name + ": \"" + Text::prefixCharacters(text, 160) +
                        "\". Answer it in Live, then export again.",
                    {},
                    lines};
        }
        const bool shows = titleShows(url);
        if (shows && scriptAnswers()) {
            setURL_ = url;
            openedHere_.push_back(name);
            std::string summary = "Opened in Live.";
            if (!lines.empty()) summary += " " + joined(lines);
            return {true, summary, {}, lines};
        }
        if (!shows && !repeated && since(start) > repeatAfterSeconds) {
            requestOpen(url, bundle);
            repeated = true;
        }
    } while (since(start) < openSeconds);
    if (titleShows(url))
        return {false,
                name + " opened in Live, but Tavrel's script did not answer in it. " + std::string(scriptSentence),
                {},
                lines};
    return {false, name + " did not open in Live within two minutes.", {}, lines};
}

}  // namespace tavrel
