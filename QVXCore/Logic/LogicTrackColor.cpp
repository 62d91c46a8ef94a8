#include "QVXCore/Logic/LogicTrackColor.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace tavrel::LogicTrackColor {

// --- The each-colour switch ------------------------------------------------------

namespace {
std::atomic<bool> eachColourOn{false};
}

bool eachColour() { return eachColourOn.load(); }

void setEachColour(bool on) { eachColourOn.store(on); }

bool applyLaunchArguments(std::span<const std::string> arguments) {
    const bool given = std::ranges::find(arguments, eachColourFlag) != arguments.end();
    if (given) setEachColour(true);
    return given;
}

bool applyLaunchArguments(int argc, const char* const argv[]) {
    bool given = false;
    for (int i = 0; i < argc; ++i)
        if (argv[i] && argv[i] == eachColourFlag) given = true;
    if (given) setEachColour(true);
    return given;
}

void resetEachColourForTests() { setEachColour(false); }

// --- Notes -----------------------------------------------------------------------

std::string notOnScreenNote(int number) { return fmt::format("Track {} could not be brought on screen.", number); }

std::string renamedNote(int number) {
    return fmt::format("Track {} is not named as it was when scanned, so it was left alone.", number);
}

std::string notFoundByNameNote(const std::string& name) {
    return fmt::format("\"{}\" is not in the track list exactly once any more, so its colour was left as it is.", name);
}

// --- Outcome ---------------------------------------------------------------------

Outcome Outcome::coloured(std::vector<Change> changes, std::vector<LeftAlone> leftAlone, bool readBack) {
    return Outcome{Kind::coloured, std::move(changes), {}, std::move(leftAlone), readBack};
}

Outcome Outcome::refused(std::string message) { return Outcome{Kind::refused, {}, std::move(message), {}, false}; }

Outcome Outcome::stopped(std::vector<Change> done, std::string why, std::vector<LeftAlone> leftAlone, bool readBack) {
    return Outcome{Kind::stopped, std::move(done), std::move(why), std::move(leftAlone), readBack};
}

namespace {

std::string tracksWord(std::size_t count) { return count == 1 ? "track" : "tracks"; }

// "3, 4, 6–9": runs of three or more numbers as ranges.
std::string numberList(std::vector<int> numbers) {
    std::ranges::sort(numbers);
    const auto [first, last] = std::ranges::unique(numbers);
    numbers.erase(first, last);
    std::string out;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        auto add = [&](std::string text) {
            if (!out.empty()) out += ", ";
            out += text;
        };
        if (j >= i + 2) {
            add(fmt::format("{}\u2013{}", numbers[i], numbers[j]));
        } else {
            for (std::size_t k = i; k <= j; ++k) add(std::to_string(numbers[k]));
        }
        i = j + 1;
    }
    return out;
}

// "Track 4" or "Tracks 4, 6–9", capitalised or not.
std::string trackNumbers(const std::vector<int>& numbers, bool capital) {
    const auto word = fmt::format("{}{}", capital ? "T" : "t", numbers.size() == 1 ? "rack" : "racks");
    return word + " " + numberList(numbers);
}

// What was coloured, and how far it was checked.
void colouredSentences(const Outcome& outcome, std::vector<std::string>& out) {
    const auto changed = static_cast<std::size_t>(
        std::ranges::count_if(outcome.changes, [](const Change& c) { return !c.before || *c.before != c.after; }));
    const auto already = outcome.changes.size() - changed;
    const std::string when = outcome.isStopped() ? " before the stop" : "";
    if (changed > 0) {
        out.push_back(fmt::format("Coloured {} {} in Logic{}{}", changed, tracksWord(changed), when,
                                  outcome.readBack ? ", each read back." : "; the colours were not read back."));
    }
    if (already > 0) {
        out.push_back(already == 1 ? std::string("1 track already had its colour.")
                                   : fmt::format("{} tracks already had their colours.", already));
    }
    if (outcome.changes.empty() && outcome.isColoured()) out.emplace_back("No track colour was changed.");
}

void leftAloneSentences(const std::vector<LeftAlone>& leftAlone, std::vector<std::string>& out) {
    using Why = LeftAlone::Why;
    auto numbersFor = [&](Why why) {
        std::vector<int> numbers;
        for (const auto& track : leftAlone)
            if (track.why == why) numbers.push_back(track.number);
        return numbers;
    };
    auto plural = [](const std::vector<int>& numbers, std::string_view one, std::string_view many) {
        return std::string(numbers.size() == 1 ? one : many);
    };

    if (auto n = numbersFor(Why::notOnScreen); !n.empty())
        out.push_back(fmt::format("{} could not be brought on screen, so {} left alone.", trackNumbers(n, true),
                                  plural(n, "it was", "they were")));
    if (auto n = numbersFor(Why::renamed); !n.empty())
        out.push_back(fmt::format("{} {} not named as {} when scanned, so {} left alone.", trackNumbers(n, true),
                                  plural(n, "is", "are"), plural(n, "it was", "they were"),
                                  plural(n, "it was", "they were")));
    if (auto n = numbersFor(Why::notCaptured); !n.empty())
        out.push_back(fmt::format("Logic's window could not be captured to read the colour of {}, so {} left alone.",
                                  trackNumbers(n, false), plural(n, "it was", "they were")));
    if (auto n = numbersFor(Why::outOfTurns); !n.empty())
        out.push_back(fmt::format("{} {} left alone: the run ended after {} screens.", trackNumbers(n, true),
                                  plural(n, "was", "were"), maxTurns));
    for (const auto& track : leftAlone)
        if (track.why == Why::notFoundByName) out.push_back(notFoundByNameNote(track.name));
}

}  // namespace

std::vector<std::string> Outcome::sentences() const {
    std::vector<std::string> out;
    switch (kind) {
        case Kind::refused:
            out.push_back(message);
            return out;
        case Kind::stopped:
            out.push_back(message);
            colouredSentences(*this, out);
            break;
        case Kind::coloured:
            colouredSentences(*this, out);
            break;
    }
    leftAloneSentences(leftAlone, out);
    return out;
}

std::string Outcome::summary() const {
    std::string text;
    for (const auto& sentence : sentences()) {
        if (!text.empty()) text += ' ';
        text += sentence;
    }
    return text;
}

}  // namespace tavrel::LogicTrackColor
