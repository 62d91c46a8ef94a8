#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Clock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// What one window or sheet of a DAW shows, read as a question.
namespace DAWQuestionReader {

inline constexpr int depth = 8;

struct Button {
    std::string title;
    platform::AXElement element;
    bool operator==(const Button&) const = default;
};

struct Seen {
    std::string title;               // its AXTitle, or empty
    std::vector<std::string> texts;  // non-empty static texts and text areas within eight levels
    std::vector<Button> buttons;     // labelled buttons (title, else description) within eight levels
    bool busy = false;               // a progress window to leave alone
    bool operator==(const Seen&) const = default;

    // The first text, else the title; empty when it shows neither.
    std::string question() const;
    std::vector<std::string> buttonTitles() const;
};

inline constexpr std::array<std::string_view, 20> busyWords{
    "bouncing",  "please wait", "processing",   "remaining",    "exporting",   "saving",  "opening",
    "loading",   "rendering",   "command-period", "converting", "scanning",    "reading", "preparing",
    "initializing", "initialising", "calculating", "writing",   "building",    "waiting"};
inline constexpr std::array<std::string_view, 9> audioExtensions{"wav", "aif", "aiff", "mp3", "m4a",
                                                                 "caf", "flac", "bwf", "sd2"};

Seen read(const platform::AXElement& window);
// A window that only shows work under way (only Cancel, Stop or Abort with a
// busy word, a percentage or a trailing ellipsis; or untitled with only
// Cancel, listing audio file names).
bool looksBusy(std::string_view title, const std::vector<std::string>& texts,
               const std::vector<std::string>& buttons);

}  // namespace DAWQuestionReader

// Which questions have an answer that changes nothing in the user's work.
namespace DAWQuestion {

struct Answer {
    std::string button;  // the title to press, as read
    std::string why;
    bool operator==(const Answer&) const = default;
};

// A button with one of these words proposes a change; a question with one
// is declined, never accepted.
inline constexpr std::array<std::string_view, 27> changeWords{
    "save",    "delete",  "remove",  "replace", "overwrite", "relink", "find",   "locate", "search",
    "convert", "quit",    "erase",   "trash",   "move",      "update", "upgrade", "install", "buy",
    "download", "revert", "discard", "reset",   "clear",     "apply",  "import", "rename", "merge"};

// Lower case, ’ as ', ellipses removed, trimmed: "Don’t Save…" → "don't save".
std::string normalised(std::string_view title);
std::optional<std::string> pick(const std::vector<std::string_view>& candidates,
                                const std::vector<std::string>& buttons);
std::optional<Answer> answer(std::string_view title, const std::vector<std::string>& texts,
                             const std::vector<std::string>& buttons, bool openedHere);
bool isSafeButton(std::string_view title, bool openedHere);
// One OK under a text that says something and nothing about saving.
bool isNotice(const std::vector<std::string>& texts, const std::vector<std::string>& buttons);

}  // namespace DAWQuestion

// Answers the questions a DAW asks during an unattended drive, once each has
// shown for 1.5 s, with the rules of DAWQuestion; a question with no safe
// answer for 3 s is stuck (the DAW is brought forward once) and after a
// minute stuckText() gives the sentence a waiting caller ends with. Passes
// run on a watcher thread while someone is inside start(), or directly
// through answerOnce().
class DAWAnswerer {
public:
    using Windows = std::function<std::vector<platform::AXElement>()>;
    using Forward = std::function<void()>;
    // The watcher's rest between passes; the clock's sleep unless replaced.
    using Pause = std::function<void(double seconds)>;

    static constexpr double answerAfterSeconds = 1.5;
    static constexpr double stuckAfterSeconds = 3;
    static constexpr double giveUpAfterSeconds = 60;
    static constexpr double watchPauseSeconds = 0.5;
    static constexpr float pressTimeoutSeconds = 0.35f;
    static constexpr std::size_t maxButtons = 8;

    DAWAnswerer(std::string dawName, bool openedByRun, Windows windows, Forward forward);
    ~DAWAnswerer();
    DAWAnswerer(const DAWAnswerer&) = delete;
    DAWAnswerer& operator=(const DAWAnswerer&) = delete;

    static std::unique_ptr<DAWAnswerer> logic(int32_t pid, bool openedHere);
    static std::unique_ptr<DAWAnswerer> proTools(bool openedHere);

    // Runs the body on this thread while the watcher answers; one watcher
    // however many callers are inside.
    template <class Body>
    auto start(Body&& body) {
        enter();
        struct Leave {
            DAWAnswerer* answerer;
            ~Leave() { answerer->leave(); }
        } leave{this};
        return std::forward<Body>(body)();
    }

    // One pass over the windows; true when it pressed an answer.
    bool answerOnce(platform::MonoTime now);
    // The answer sentences not yet taken; the list is emptied.
    std::vector<std::string> takeLines();
    std::optional<std::string> stuckQuestion() const;
    // "<DAW> is asking "<question>" and no answer to it is safe to choose for
    // you", once the same question has been stuck for a minute; none otherwise.
    std::optional<std::string> stuckText() const;

    // Replaces the watcher's rest (tests step passes themselves).
    void setPause(Pause pause);
    // Whether a watcher thread exists (tests).
    bool watcherRunning() const;
    // Watcher threads started so far by any answerer (tests).
    static int threadsStarted();

    // Logic's sheets, dialogs and modal windows, without a bounce's progress.
    static std::vector<platform::AXElement> dialogWindows(int32_t pid);
    // The dialogs of the first running Pro Tools, without its Dashboard and
    // its own version-titled windows.
    static std::vector<platform::AXElement> proToolsWindows();
    static void bringProToolsForward();
    // Whether a title is one of Pro Tools' own "Pro Tools Ultimate 2024.10.1" windows.
    static bool isProToolsVersionTitle(std::string_view title);
    // Each window whose subrole is a dialog, then its sheets.
    static std::vector<platform::AXElement> dialogsAndSheets(int32_t pid);
    // Ids of the processes whose command line (arguments joined by spaces)
    // matches the ICU pattern, ours left out; `proc` is the process folder.
    static std::vector<int32_t> processIDs(std::string_view pattern,
                                           const std::filesystem::path& proc = "/proc");

private:
    struct Core;
    void enter();
    void leave();
    static void watchLoop(std::weak_ptr<Core> weak);
    std::shared_ptr<Core> core_;
};

// Brings the application with that process identifier to the front.
void activateApplication(int32_t pid);

}  // namespace tavrel
