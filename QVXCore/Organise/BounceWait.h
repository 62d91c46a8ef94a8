#pragma once

#include "QVXCore/Export/DAWAnswerer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// Waiting for a bounce Logic is writing: the project's new audio files are
// polled every 0.5 s and count as finished once their names and sizes have
// held for 1.5 s while no bounce progress shows. A writer that pauses with
// its progress window still up is not finished. Shared by every bounce.
namespace BounceWait {

inline constexpr double pollSeconds = 0.5;
inline constexpr double settleSeconds = 1.5;
inline constexpr double progressGoneSeconds = 2.0;
// How long a bounce stopped at the time limit is given to take its progress away.
inline constexpr double stopGoneSeconds = 5.0;

enum class End {
    settled,        // `newFiles` is the bounce's output
    timedOut,       // the limit passed (also with files still changing)
    stuck,          // the answerer holds a question nobody may answer
    stoppedItself,  // the progress window went and no file is left
    stopPressed,    // the same, after the user's Esc or Stop
};

// What became of a bounce still showing its progress at the time limit: it
// is stopped as Esc stops it (LogicDialog::stopBounce), never left running.
enum class Stop {
    none,          // no bounce progress showed
    stopped,       // its progress went
    stillShowing,  // asked to stop, its progress still shows
};

struct Outcome {
    End end = End::timedOut;
    std::vector<std::string> newFiles;  // ascending, as last seen
    std::optional<std::string> stuckText;
    Stop stop = Stop::none;  // timedOut only
};

struct Options {
    double limitSeconds = 300;
    // Logic's Undo item must be readable before files count as finished.
    bool needsUndoItem = true;
};

// The answerer (when given) gets a turn every poll; its lines go to `answered`.
// At the time limit a bounce still showing progress is stopped.
Outcome wait(int32_t pid, const std::filesystem::path& project, const std::set<std::string>& before,
             const Options& options, DAWAnswerer* answerer, std::vector<std::string>& answered);

// What was done about the bounce at the time limit, as a sentence with a
// leading blank; empty when nothing showed to stop.
std::string stopNote(const Outcome& outcome);
// "Logic did not finish the bounce in time." and the stop note.
std::string timedOutSentence(const Outcome& outcome);

// "<relative path>:<size in bytes>", 0 when the size cannot be read.
std::string fileSignature(const std::filesystem::path& project, const std::string& relative);
// The files' signatures joined with "|".
std::string signature(const std::filesystem::path& project, const std::vector<std::string>& files);

// The project's audio files now less those before, ascending.
std::vector<std::string> newFiles(const std::filesystem::path& project, const std::set<std::string>& before);

// Whether a file's name ends in wav, aif, aiff or caf, in any case.
bool isMeasurable(const std::string& relative);
// Measured at -70 dB and not silent.
bool hasSound(const std::filesystem::path& project, const std::string& relative);

}  // namespace BounceWait
}  // namespace tavrel
