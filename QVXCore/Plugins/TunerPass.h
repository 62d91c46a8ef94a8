#pragma once

#include "QVXCore/Audio/Tuners.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// The records a pass over the tuners in Logic's mixer hands around and
// returns: the tuner inserts it found, what became of each, the result of
// the whole pass, the error a control's choice raises and the per-pass memory
// of slider controls. The pass itself is LogicTuners in QVXCore/Strips.
namespace tavrel::LogicTuners {

// One tuner insert on the mixer.
struct Slot {
    int64_t channel = 0;      // the channel's index as the mixer reader gives it
    std::string channelName;  // as the mixer shows it
    int64_t insert = 0;       // position among the channel's inserts, from 0
    std::string shown;        // the name the insert shows
    std::string kind;         // the title of the tuner kind its name matched

    bool operator==(const Slot&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Slot& slot);

// What the pass did with one slot.
struct Found {
    Slot slot;
    Tuners::Outcome outcome;
    std::optional<std::string> keyParameter;    // the control used for the key
    std::optional<std::string> scaleParameter;  // the control used for the scale

    bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Found& found);

// The result of one pass.
struct Pass {
    std::vector<Found> found;             // in mixer order
    int64_t unread = 0;                   // mixer channels that could not be read
    std::optional<std::string> problem;   // why the pass did not start or ended early

    // A pass that cannot start: nothing found, nothing unread.
    static Pass refused(std::string problem) { return {{}, 0, std::move(problem)}; }
    bool operator==(const Pass&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pass& pass);

// Why a control's value could not be chosen; its text is the description
// alone, which callers put after the control's name and a space.
class ChoiceFailure : public std::runtime_error {
public:
    explicit ChoiceFailure(std::string description)
        : std::runtime_error(description), description_(std::move(description)) {}
    const std::string& description() const { return description_; }
    bool operator==(const ChoiceFailure& other) const { return description_ == other.description_; }

private:
    std::string description_;
};

// What the pass learnt of each slider it walked, so that later slots of
// the same plug-in are set without walking. Made empty for each pass,
// shared by its slots and dropped with it.
class SliderMaps {
public:
    // Neighbouring positions that show one text.
    struct Run {
        std::string text;
        int64_t first = 0;  // positions counted from the slider's minimum
        int64_t last = 0;
        bool operator==(const Run&) const = default;
    };

    // By slider key (the pass composes it).
    std::map<std::string, std::vector<Run>> runs;
};
using SliderMapsRef = std::shared_ptr<SliderMaps>;

// "read(c♯ minor)", "failed(\"…\")": an outcome for logs and test output.
std::string describe(const Tuners::Outcome& outcome);

// Hashes of the records, field by field in their order.
std::size_t hashOf(const Tuners::Outcome& outcome);
std::size_t hashOf(const Slot& slot);
std::size_t hashOf(const Found& found);

// The slots of one channel: one for each insert whose shown name is a known
// tuner's, in slot order.
std::vector<Slot> slotsOfChannel(int64_t channel, const std::string& channelName,
                                 const std::vector<std::string>& inserts);

}  // namespace tavrel::LogicTuners

template <>
struct std::hash<tavrel::LogicTuners::Slot> {
    std::size_t operator()(const tavrel::LogicTuners::Slot& slot) const noexcept {
        return tavrel::LogicTuners::hashOf(slot);
    }
};
template <>
struct std::hash<tavrel::LogicTuners::Found> {
    std::size_t operator()(const tavrel::LogicTuners::Found& found) const noexcept {
        return tavrel::LogicTuners::hashOf(found);
    }
};
