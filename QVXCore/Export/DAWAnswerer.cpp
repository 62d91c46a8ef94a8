#include "QVXCore/Export/DAWAnswerer.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include <unistd.h>

namespace tavrel {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trimmed(std::string_view text, std::string_view what = " \t") {
    const auto first = text.find_first_not_of(what);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(what);
    return std::string(text.substr(first, last - first + 1));
}

void removeAll(std::string& text, std::string_view piece) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

void replaceAll(std::string& text, std::string_view piece, std::string_view with) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + with.size()))
        text.replace(at, piece.size(), with);
}

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

bool endsWithEllipsis(std::string_view text) { return text.ends_with("...") || text.ends_with("\u2026"); }

// Title and texts, lower case, joined by spaces.
std::string matchText(std::string_view title, const std::vector<std::string>& texts) {
    std::string out(title);
    for (const auto& text : texts) out += " " + text;
    return lower(out);
}

bool hasText(const std::vector<std::string>& texts) {
    return std::ranges::any_of(texts, [](const std::string& t) { return !trimmed(t).empty(); });
}

}  // namespace

// MARK: Reading

namespace DAWQuestionReader {

namespace {

void walk(const platform::AXElement& element, int level, Seen& seen) {
    if (level > depth) return;
    if (const auto role = AXSafe::string(element, "AXRole"); role && !role->empty()) {
        if (*role == "AXProgressIndicator" || *role == "AXBusyIndicator") {
            seen.busy = true;
        } else if (*role == "AXStaticText" || *role == "AXTextArea") {
            if (auto value = AXSafe::string(element, "AXValue"); value && !value->empty())
                seen.texts.push_back(*value);
        } else if (*role == "AXButton") {
            auto label = AXSafe::string(element, "AXTitle");
            if (!label || label->empty()) label = AXSafe::string(element, "AXDescription");
            if (label && !label->empty()) seen.buttons.push_back({*label, element});
        }
    }
    for (const auto& child : AXSafe::children(element)) walk(child, level + 1, seen);
}

}  // namespace

std::string Seen::question() const {
    if (!texts.empty()) return texts.front();
    return title;
}

std::vector<std::string> Seen::buttonTitles() const {
    std::vector<std::string> out;
    for (const auto& button : buttons) out.push_back(button.title);
    return out;
}

Seen read(const platform::AXElement& window) {
    Seen seen;
    walk(window, 0, seen);
    seen.title = AXSafe::string(window, "AXTitle").value_or("");
    seen.busy = seen.busy || looksBusy(seen.title, seen.texts, seen.buttonTitles());
    return seen;
}

bool looksBusy(std::string_view title, const std::vector<std::string>& texts, const std::vector<std::string>& buttons) {
    const bool onlyStop = std::ranges::all_of(buttons, [](const std::string& b) {
        const auto n = DAWQuestion::normalised(b);
        return n == "cancel" || n == "stop" || n == "abort";
    });
    if (onlyStop) {
        const auto text = matchText(title, texts);
        if (std::ranges::any_of(busyWords, [&](std::string_view w) { return contains(text, w); })) return true;
        if (contains(text, "%")) return true;
        if (std::ranges::any_of(texts, [](const std::string& t) { return endsWithEllipsis(t); })) return true;
    }
    if (!trimmed(title).empty()) return false;
    if (buttons.size() != 1 || DAWQuestion::normalised(buttons.front()) != "cancel") return false;
    std::vector<std::string> shown;
    for (const auto& text : texts)
        if (auto t = trimmed(text, " \t\r\n"); !t.empty()) shown.push_back(std::move(t));
    if (shown.empty()) return false;
    // An untitled window listing the files being written, with only Cancel.
    return std::ranges::all_of(shown, [](const std::string& t) {
        auto extension = lower(std::filesystem::path(t).extension().string());
        if (extension.starts_with('.')) extension.erase(0, 1);
        return std::ranges::find(audioExtensions, extension) != audioExtensions.end();
    });
}

}  // namespace DAWQuestionReader

// MARK: Rules

namespace DAWQuestion {

std::string normalised(std::string_view title) {
    auto text = lower(title);
    replaceAll(text, "\u2019", "'");
    removeAll(text, "\u2026");
    removeAll(text, "...");
    return trimmed(text, " \t\r\n");
}

std::optional<std::string> pick(const std::vector<std::string_view>& candidates,
                                const std::vector<std::string>& buttons) {
    for (const auto candidate : candidates)
        for (const auto& button : buttons)
            if (normalised(button) == candidate) return button;
    return std::nullopt;
}

std::optional<Answer> answer(std::string_view title, const std::vector<std::string>& texts,
                             const std::vector<std::string>& buttons, bool openedHere) {
    if (!hasText(texts)) return std::nullopt;
    if (buttons.size() == 1 && normalised(buttons.front()) == "cancel") {
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            const auto t = trimmed(*it);
            if (t.empty()) continue;
            if (endsWithEllipsis(t)) return std::nullopt;
            break;
        }
    }
    const auto text = matchText(title, texts);
    if (contains(text, "detailed report") || contains(text, "session notes")) {
        if (auto b = pick({"no"}, buttons)) return Answer{*b, "no report written; the session opens as it is"};
    }
    const bool savingButton = std::ranges::any_of(buttons, [](const std::string& b) {
        const auto n = normalised(b);
        return n.starts_with("don't save") || n.starts_with("do not save");
    });
    if (contains(text, "save") || savingButton) {
        if (openedHere) {
            if (auto b = pick({"don't save", "do not save", "discard", "no"}, buttons))
                return Answer{*b, "opened by this export and changed by nothing but it: closed without saving"};
        }
        return std::nullopt;
    }
    if (contains(text, "missing") || contains(text, "could not be found") || contains(text, "cannot be found") ||
        contains(text, "can't be found") || contains(text, "could not locate")) {
        if (auto b = pick({"skip all", "skip", "continue", "ok"}, buttons))
            return Answer{*b, "what is missing is left out; nothing is relinked or changed"};
    }
    if (contains(text, "plug-in") || contains(text, "plugin") || contains(text, "audio unit")) {
        if (auto b = pick({"continue", "ok", "no", "skip all", "skip"}, buttons))
            return Answer{*b, "the session opens without them; nothing in it is removed"};
    }
    const bool proposesChange = contains(text, "hardware") ||
                                std::ranges::any_of(changeWords, [&](std::string_view w) { return contains(text, w); });
    // "Yes" is no neutral answer: it accepts whatever was asked.
    const std::vector<std::string_view> candidates =
        proposesChange
            ? std::vector<std::string_view>{"skip all", "skip", "don't save", "do not save", "no", "not now", "cancel"}
            : std::vector<std::string_view>{"skip all", "skip", "continue", "ok", "open", "don't save",
                                            "do not save", "no", "close", "done"};
    const std::string why = proposesChange ? "declines the change it proposes" : "carries on without changing anything";
    for (const auto candidate : candidates) {
        const auto b = pick({candidate}, buttons);
        if (b && isSafeButton(*b, openedHere)) return Answer{*b, why};
    }
    return std::nullopt;
}

bool isSafeButton(std::string_view title, bool openedHere) {
    const auto n = normalised(title);
    if (n.starts_with("don't save") || n.starts_with("do not save")) return openedHere;
    for (const auto word : changeWords) {
        if (n == word) return false;
        if (n.size() > word.size() && n.starts_with(word) && n[word.size()] == ' ') return false;
        if (n.size() > word.size() && n.ends_with(word) && n[n.size() - word.size() - 1] == ' ') return false;
    }
    return true;
}

bool isNotice(const std::vector<std::string>& texts, const std::vector<std::string>& buttons) {
    if (buttons.size() != 1 || normalised(buttons.front()) != "ok") return false;
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : " ") + text;
    const auto t = lower(trimmed(joined, " \t\r\n"));
    return !t.empty() && !contains(t, "save");
}

}  // namespace DAWQuestion

// MARK: The answerer

namespace {

std::atomic<int> startedThreads{0};

bool isDocumentWindowTitle(std::string_view title) {
    for (const auto prefix : {"Edit:", "Mix:", "Score:", "MIDI Editor:", "Tracks:"})
        if (title.starts_with(prefix)) return true;
    return false;
}

// Line breaks folded, spaces and tabs trimmed.
std::string folded(std::string_view text) {
    std::string out;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        auto end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) out += (out.empty() ? "" : " ") + std::string(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return trimmed(out);
}

std::string questionText(const DAWQuestionReader::Seen& seen) {
    std::vector<std::string> parts;
    for (const auto* piece : std::vector<const std::string*>{&seen.title}) parts.push_back(folded(*piece));
    for (const auto& text : seen.texts) parts.push_back(folded(text));
    std::string out;
    int taken = 0;
    for (const auto& part : parts) {
        if (part.empty() || taken == 3) continue;
        out += (taken++ ? " \u2014 " : "") + part;
    }
    return out;
}

std::string questionKey(const DAWQuestionReader::Seen& seen) {
    std::string key = seen.title;
    for (const auto& text : seen.texts) key += "|" + text;
    for (const auto& button : seen.buttons) key += "|" + button.title;
    return key;
}

double secondsBetween(platform::MonoTime from, platform::MonoTime to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

struct DAWAnswerer::Core {
    std::string daw;
    bool openedHere = false;
    Windows surfaces;
    Forward bringForward;
    Pause pause;

    mutable std::mutex lock;
    std::map<std::string, platform::MonoTime> firstSeen;
    std::vector<std::string> lines;
    std::optional<std::string> stuck;
    std::optional<platform::MonoTime> stuckSince;
    bool shownStuck = false;
    int watching = 0;
    bool threadRunning = false;

    std::mutex looking;

    bool answerOnce(platform::MonoTime now);
};

DAWAnswerer::DAWAnswerer(std::string dawName, bool openedByRun, Windows windows, Forward forward)
    : core_(std::make_shared<Core>()) {
    core_->daw = std::move(dawName);
    core_->openedHere = openedByRun;
    core_->surfaces = std::move(windows);
    core_->bringForward = std::move(forward);
}

DAWAnswerer::~DAWAnswerer() = default;

std::unique_ptr<DAWAnswerer> DAWAnswerer::logic(int32_t pid, bool openedHere) {
    return std::make_unique<DAWAnswerer>(
        "Logic", openedHere, [pid] { return dialogWindows(pid); }, [pid] { activateApplication(pid); });
}

std::unique_ptr<DAWAnswerer> DAWAnswerer::proTools(bool openedHere) {
    return std::make_unique<DAWAnswerer>("Pro Tools", openedHere, [] { return proToolsWindows(); },
                                         [] { bringProToolsForward(); });
}

void DAWAnswerer::setPause(Pause pause) {
    std::lock_guard guard(core_->lock);
    core_->pause = std::move(pause);
}

bool DAWAnswerer::watcherRunning() const {
    std::lock_guard guard(core_->lock);
    return core_->threadRunning;
}

int DAWAnswerer::threadsStarted() { return startedThreads.load(); }

void DAWAnswerer::enter() {
    bool startThread = false;
    {
        std::lock_guard guard(core_->lock);
        ++core_->watching;
        if (!core_->threadRunning) core_->threadRunning = startThread = true;
    }
    if (startThread) {
        ++startedThreads;
        std::thread(watchLoop, std::weak_ptr<Core>(core_)).detach();
    }
}

void DAWAnswerer::leave() {
    std::lock_guard guard(core_->lock);
    --core_->watching;
}

void DAWAnswerer::watchLoop(std::weak_ptr<Core> weak) {
    for (;;) {
        auto core = weak.lock();
        if (!core) return;
        Pause pause;
        {
            std::lock_guard guard(core->lock);
            if (core->watching < 1) {
                core->threadRunning = false;
                return;
            }
            pause = core->pause;
        }
        (void)core->answerOnce(platform::clock().monotonicNow());
        if (pause)
            pause(watchPauseSeconds);
        else
            platform::clock().sleep(platform::Seconds(watchPauseSeconds));
    }
}

bool DAWAnswerer::answerOnce(platform::MonoTime now) { return core_->answerOnce(now); }

bool DAWAnswerer::Core::answerOnce(platform::MonoTime now) {
    std::lock_guard pass(looking);
    const auto windows = surfaces ? surfaces() : std::vector<platform::AXElement>{};
    std::set<std::string> seenKeys;
    for (const auto& window : windows) {
        const auto seen = DAWQuestionReader::read(window);
        if (seen.busy) continue;
        if (seen.buttons.empty() || seen.buttons.size() > maxButtons || !hasText(seen.texts) ||
            isDocumentWindowTitle(seen.title))
            continue;
        const auto text = questionText(seen);
        const auto key = questionKey(seen);
        seenKeys.insert(key);
        platform::MonoTime first = now;
        {
            std::lock_guard guard(lock);
            if (auto it = firstSeen.find(key); it != firstSeen.end()) first = it->second;
            firstSeen[key] = first;
        }
        const auto titles = seen.buttonTitles();
        if (const auto chosen = DAWQuestion::answer(seen.title, seen.texts, titles, openedHere)) {
            if (secondsBetween(first, now) < answerAfterSeconds) continue;
            const auto button = std::ranges::find_if(
                seen.buttons, [&](const DAWQuestionReader::Button& b) { return b.title == chosen->button; });
            if (button == seen.buttons.end()) continue;
            const auto error = AXSafe::perform(button->element, "AXPress", pressTimeoutSeconds);
            if (error != platform::AXError::success && error != platform::AXError::cannotComplete) continue;
            std::lock_guard guard(lock);
            lines.push_back(daw + " asked \"" + (text.empty() ? std::string("(no words)") : text) +
                            "\" \u2014 answered \"" + chosen->button + "\": " + chosen->why + ".");
            firstSeen.erase(key);
            if (stuck == text) {
                stuck.reset();
                stuckSince.reset();
            }
            return true;
        }
        if (secondsBetween(first, now) < stuckAfterSeconds) continue;
        bool alreadyShown = false;
        {
            std::lock_guard guard(lock);
            std::string stuckNow = text;
            if (stuckNow.empty()) {
                stuckNow = "a question with the buttons ";
                for (std::size_t i = 0; i < titles.size(); ++i) stuckNow += (i ? ", " : "") + titles[i];
            }
            if (stuck != stuckNow) {
                stuck = stuckNow;
                stuckSince = now;
            }
            alreadyShown = std::exchange(shownStuck, true);
        }
        if (!alreadyShown && bringForward) bringForward();
    }
    std::lock_guard guard(lock);
    std::erase_if(firstSeen, [&](const auto& entry) { return !seenKeys.contains(entry.first); });
    if (seenKeys.empty()) {
        stuck.reset();
        stuckSince.reset();
        shownStuck = false;
    }
    return false;
}

std::vector<std::string> DAWAnswerer::takeLines() {
    std::lock_guard guard(core_->lock);
    return std::exchange(core_->lines, {});
}

std::optional<std::string> DAWAnswerer::stuckQuestion() const {
    std::lock_guard guard(core_->lock);
    return core_->stuck;
}

std::optional<std::string> DAWAnswerer::stuckText() const {
    std::lock_guard guard(core_->lock);
    if (!core_->stuck || !core_->stuckSince) return std::nullopt;
    if (secondsBetween(*core_->stuckSince, platform::clock().monotonicNow()) < giveUpAfterSeconds) return std::nullopt;
    return core_->daw + " is asking \"" + *core_->stuck + "\" and no answer to it is safe to choose for you";
}

// MARK: Windows and processes

std::vector<platform::AXElement> DAWAnswerer::dialogWindows(int32_t pid) {
    auto windows = LogicDialog::openDialogs(pid);
    std::erase_if(windows, [](const platform::AXElement& w) { return LogicDialog::showsBounceProgress(w); });
    return windows;
}

bool DAWAnswerer::isProToolsVersionTitle(std::string_view title) {
    static const Text::Regex versionTitle(R"(^Pro Tools( [A-Za-z]+)? \d{4}\.\d+(\.\d+)*$)");
    return versionTitle.fullMatch(title);
}

std::vector<platform::AXElement> DAWAnswerer::dialogsAndSheets(int32_t pid) {
    std::vector<platform::AXElement> out;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        const auto subrole = AXSafe::string(window, "AXSubrole");
        if (subrole == "AXDialog" || subrole == "AXSystemDialog") out.push_back(window);
        for (const auto& child : AXSafe::children(window))
            if (AXSafe::string(child, "AXRole") == "AXSheet") out.push_back(child);
    }
    return out;
}

namespace {
constexpr std::string_view proToolsBundle = "com.avid.ProTools";

std::optional<int32_t> firstProTools() {
    for (const auto& app : platform::workspace().runningApplications())
        if (app.bundleIdentifier == proToolsBundle) return app.pid;
    return std::nullopt;
}
}  // namespace

std::vector<platform::AXElement> DAWAnswerer::proToolsWindows() {
    const auto pid = firstProTools();
    if (!pid) return {};
    auto windows = dialogsAndSheets(*pid);
    std::erase_if(windows, [](const platform::AXElement& w) {
        const auto title = AXSafe::string(w, "AXTitle").value_or("");
        return title == "Dashboard" || isProToolsVersionTitle(title);
    });
    return windows;
}

void DAWAnswerer::bringProToolsForward() {
    if (const auto pid = firstProTools()) {
        (void)platform::workspace().setHidden(*pid, false);
        (void)platform::workspace().activate(*pid);
    }
}

std::vector<int32_t> DAWAnswerer::processIDs(std::string_view pattern, const std::filesystem::path& proc) {
    std::vector<int32_t> out;
    std::optional<Text::Regex> regex;
    try {
        regex.emplace(pattern);
    } catch (const std::invalid_argument&) {
        return out;
    }
    const auto own = static_cast<int32_t>(::getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc, error)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
        int64_t id = 0;
        try {
            id = std::stoll(name);
        } catch (...) {
            continue;
        }
        if (id <= 0 || id > INT32_MAX || id == own) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        if (!in) continue;
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!line.empty() && line.back() == '\0') line.pop_back();
        if (line.empty()) continue;
        std::ranges::replace(line, '\0', ' ');
        if (regex->search(line)) out.push_back(static_cast<int32_t>(id));
    }
    std::ranges::sort(out);
    return out;
}

void activateApplication(int32_t pid) { (void)platform::workspace().activate(pid); }

}  // namespace tavrel
