#include "QVXCore/Logic/LogicRegionColorRecord.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel::LogicRegionColor {

namespace {

std::string joined(const std::vector<int64_t>& numbers) { return fmt::format("{}", fmt::join(numbers, ", ")); }

// "Track 4" or "Tracks 4, 5", and the pronoun that goes with it.
std::string tracksNamed(const std::vector<int64_t>& numbers) {
    return fmt::format("{} {}", numbers.size() == 1 ? "Track" : "Tracks", joined(numbers));
}
std::string_view their(const std::vector<int64_t>& numbers) { return numbers.size() == 1 ? "its" : "their"; }

// What the run did not come to, so that no sentence reads as covering it.
std::string notes(const EveryRegion& record) {
    std::string text;
    if (!record.unreachable.empty())
        text += fmt::format(" {} could not be brought on screen, so {} regions were not coloured.",
                            tracksNamed(record.unreachable), their(record.unreachable));
    if (!record.notPressed.empty())
        text += fmt::format(
            " Color Regions by Track Color could not be found again for {}, so {} regions were not coloured.",
            fmt::format("{} {}", record.notPressed.size() == 1 ? "track" : "tracks", joined(record.notPressed)),
            their(record.notPressed));
    if (!record.leftOver.empty())
        text += fmt::format(" The run ended before {}, so {} regions were not coloured.",
                            fmt::format("{} {}", record.leftOver.size() == 1 ? "track" : "tracks",
                                        joined(record.leftOver)),
                            their(record.leftOver));
    return text;
}

std::string coveredNote(const EveryRegion& record) {
    if (record.unreadable < 1) return {};
    return fmt::format(" {} too covered by the next region to read.", record.unreadable);
}

}  // namespace

bool EveryRegion::succeeded() const { return !stopped && mismatched.empty() && notPressed.empty() && leftOver.empty(); }

std::string EveryRegion::summary() const {
    if (stopped) {
        if (presses == 0) return "Region colours not changed: " + *stopped;
        // Earlier batches were coloured: "not changed" would send the user
        // away from a change that Edit > Undo can still take back.
        return fmt::format("Color Regions by Track Color was pressed {} {}, then the run ended early: {}", presses,
                           presses == 1 ? "time" : "times", *stopped);
    }
    if (!mismatched.empty())
        return fmt::format("Regions coloured, but {} track(s) read another colour: {}.", mismatched.size(),
                           joined(mismatched)) +
               notes(*this);
    if (compared && checked > 0)
        return fmt::format("Every region now has its track's colour ({} in view checked).", checked) +
               coveredNote(*this) + notes(*this);
    if (compared)
        return "Color Regions by Track Color was pressed, but no region in view could be compared with its "
               "track's colour." +
               coveredNote(*this) + notes(*this);
    if (presses == 0) return "No region colours were changed." + notes(*this);
    // Written without read-back: say what was seen, and that nothing was checked.
    if (landed)
        return fmt::format("Color Regions by Track Color changed the colours of the {} selected region(s); they "
                           "were not read back against their tracks.",
                           selected) +
               notes(*this);
    return fmt::format("Color Regions by Track Color was pressed for {} selected region(s), but no colour change "
                       "showed; they were not read back against their tracks.",
                       selected) +
           notes(*this);
}

}  // namespace tavrel::LogicRegionColor
