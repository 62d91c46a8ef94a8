#pragma once

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// The user's hands on the shared keyboard and mouse. Every driver of Logic's
// interface waits here until the user has kept still, then brackets its own
// clicks and keys with beginAction/endAction so the input tracking does not
// take them for the user's. All state sits behind one process-wide lock,
// never held while sleeping nor together with the stop request's lock.
//
// Calling order of a driver, for each step:
//     if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
//         return stopped(wait.sentence);
//     UserActivity::beginAction();   // or ActionMarks::Action for one scope
//     ... clicks, keys, scrolls or accessibility actions of the step ...
//     UserActivity::endAction();
namespace UserActivity {

using Time = platform::MonoTime;

// How long the user must have been still before a driver acts.
inline constexpr double stillSeconds = 0.6;
// How often a wait looks again.
inline constexpr double pollSeconds = 0.05;
// The longest one wait lasts. A stuck key, a mouse jiggler or someone
// working on through an overnight export would otherwise hold a run
// forever; three minutes is far beyond any pause a person at the desk
// needs, so a run that hits it has nobody to wait for.
inline constexpr double stillLimitSeconds = 180.0;
// Sampled input this soon after an automated action is taken for its echo.
inline constexpr double ownInputGraceSeconds = 0.15;
// An action ending this soon after the user's input counts as a near miss.
inline constexpr double nearMissSeconds = 0.25;

// True when the event is not one the system posted itself (it lacks the
// own-event mark, ActionMarks::ownEventMarker). The shell's event tap calls
// noteInput for each foreign event.
bool isForeign(const platform::InputEvent& event);

// Records the user's input at `at`, unconditionally (the event tap).
void noteInput(Time at);
// Records sampled input at `at` unless it belongs to an automated action
// (during one, within ownInputGraceSeconds after one, or not later than the
// last recorded input); gives whether it was recorded.
bool noteSampledInput(Time at);
// Samples the session's idle time, as the shell's sampling loop does: when
// the last input lies less than `horizonSeconds` back, hands its time to
// noteSampledInput and gives the answer; false otherwise.
bool sampleSession(double horizonSeconds = 1.0);

// Seconds since the last recorded input; none before the first.
std::optional<double> secondsSinceInput();
// True while a wait for stillness is under way (the overlay's
// "Waiting for you to pause · esc to stop").
bool isWaiting();

// How a wait for stillness ended. Tests true only when the user is still;
// `sentence` says why not otherwise, ready for the driver's result.
struct WaitResult {
    enum class Outcome {
        still,     // go ahead
        stopped,   // the user pressed Esc
        gaveUp,    // the limit passed with the user never still
    };
    Outcome outcome = Outcome::still;
    // Seconds spent waiting (0 when it did not have to wait).
    double waitedSeconds = 0;
    // Empty when still; "Stopped: you pressed Esc." when stopped; when it
    // gave up, a sentence naming the pause waited for and for how long.
    std::string sentence;

    explicit operator bool() const { return outcome == Outcome::still; }
    bool stopped() const { return outcome == Outcome::stopped; }
    bool gaveUp() const { return outcome == Outcome::gaveUp; }
};

// Blocks, polling every pollSeconds on the injected clock, until the user
// has made no input for `seconds` (input exactly that long ago counts as
// still). Ends early when the user presses Esc (DriveStop) or when
// `limitSeconds` have passed. On the main thread it never waits.
WaitResult waitForStillness(double seconds, double limitSeconds = stillLimitSeconds);
// The sentence a wait gives when its limit passed.
std::string gaveUpSentence(double seconds, double limitSeconds);

// Marks the start and end of an automated action.
void beginAction();
void endAction();

struct Statistics {
    int64_t waitCount = 0;      // waits that had to sleep and finished
    int64_t nearMissCount = 0;  // actions ending right after the user's input
    double waitedSeconds = 0;   // total seconds of those waits
    bool operator==(const Statistics&) const = default;
};
Statistics statistics();

// Forgets every time and zeroes the counters.
void reset();

// The application marks its main thread at launch; a wait called there never
// sleeps. Unmarked, no thread counts as the main thread.
void markMainThread();
bool isMainThread();

// reset() and forgets the main thread; tests only.
void resetForTests();

}  // namespace UserActivity
}  // namespace tavrel
