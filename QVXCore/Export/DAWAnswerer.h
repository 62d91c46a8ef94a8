#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Clock.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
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
    std::vector<std::string> texts;  // non-empty static texts within eight levels
    std::vector<Button> buttons;     // titled buttons within eight levels
    bool busy = false;               // a progress or busy indicator is there
    bool operator==(const Seen&) const = default;

    // The first text, else the title; empty when it shows neither.
    std::string question() const;
};

Seen read(const platform::AXElement& window);

}  // namespace DAWQuestionReader

// Answers the questions a DAW asks during a run. It knows no safe answer to
// any question yet: it notes each question when first seen, and says so once
// one has been showing for a minute. The drives give it turns themselves.
class DAWAnswerer {
public:
    using Windows = std::function<std::vector<platform::AXElement>()>;
    using Forward = std::function<void()>;

    // A question showing this long is stuck.
    static constexpr double stuckAfterSeconds = 60;

    DAWAnswerer(std::string dawName, bool openedByRun, Windows windows, Forward forward);

    // Looks once at the windows that may hold a question; true when it
    // answered something.
    bool answerOnce(platform::MonoTime now);
    // The lines of questions answered, in order; the list is emptied.
    std::vector<std::string> takeLines();
    // "<DAW> is asking "<question>" and no answer to it is safe to choose for
    // you", once a question has been showing for a minute; none otherwise.
    std::optional<std::string> stuckText() const;

    // Logic's sheets, dialogs and modal windows (floating windows never hold
    // a question).
    static std::vector<platform::AXElement> dialogWindows(int32_t pid);

private:
    std::string dawName_;
    bool openedByRun_;
    Windows windows_;
    Forward forward_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    // Questions showing now, each with when it was first seen.
    std::vector<std::pair<std::string, platform::MonoTime>> showing_;
    std::optional<platform::MonoTime> lastLook_;
};

// Brings the application with that process identifier to the front.
void activateApplication(int32_t pid);

}  // namespace tavrel
