#include "QVXCore/Plugins/TunerPass.h"

#include <functional>
#include <type_traits>
#include <variant>

namespace tavrel::LogicTuners {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T>
void combineValue(std::size_t& seed, const T& value) {
    combine(seed, std::hash<T>()(value));
}

// A presence mark, then the text when there is one.
void combineOptional(std::size_t& seed, const std::optional<std::string>& text) {
    combine(seed, text ? 1 : 0);
    if (text) combineValue(seed, *text);
}

}  // namespace

std::string describe(const Tuners::Outcome& outcome) {
    using O = Tuners::Outcome;
    return std::visit(
        [](const auto& what) -> std::string {
            using T = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<T, O::Read>) return "read(" + what.setting.name() + ")";
            else if constexpr (std::is_same_v<T, O::Set>) return "set(" + what.from.name() + " → " + what.to.name() + ")";
            else if constexpr (std::is_same_v<T, O::Unchanged>) return "unchanged(" + what.setting.name() + ")";
            else if constexpr (std::is_same_v<T, O::NotATuner>) return "notATuner(\"" + what.sentence + "\")";
            else if constexpr (std::is_same_v<T, O::Failed>) return "failed(\"" + what.sentence + "\")";
            else return "follows(\"" + what.sentence + "\")";
        },
        outcome.what);
}

std::size_t hashOf(const Tuners::Outcome& outcome) {
    using O = Tuners::Outcome;
    std::size_t seed = outcome.what.index();
    std::visit(
        [&seed](const auto& what) {
            using T = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<T, O::Read> || std::is_same_v<T, O::Unchanged>) {
                combineValue(seed, what.setting);
            } else if constexpr (std::is_same_v<T, O::Set>) {
                combineValue(seed, what.from);
                combineValue(seed, what.to);
            } else {
                combineValue(seed, what.sentence);
            }
        },
        outcome.what);
    return seed;
}

std::size_t hashOf(const Slot& slot) {
    std::size_t seed = 0;
    combineValue(seed, slot.channel);
    combineValue(seed, slot.channelName);
    combineValue(seed, slot.insert);
    combineValue(seed, slot.shown);
    combineValue(seed, slot.kind);
    return seed;
}

std::size_t hashOf(const Found& found) {
    std::size_t seed = hashOf(found.slot);
    combine(seed, hashOf(found.outcome));
    combineOptional(seed, found.keyParameter);
    combineOptional(seed, found.scaleParameter);
    return seed;
}

std::vector<Slot> slotsOfChannel(int64_t channel, const std::string& channelName,
                                 const std::vector<std::string>& inserts) {
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < inserts.size(); ++i)
        if (const auto* kind = Tuners::kindForPlugin(inserts[i]))
            slots.push_back({channel, channelName, static_cast<int64_t>(i), inserts[i], kind->title});
    return slots;
}

std::ostream& operator<<(std::ostream& out, const Slot& slot) {
    return out << "Slot(" << slot.channel << " \"" << slot.channelName << "\", insert " << slot.insert << " \""
               << slot.shown << "\", " << slot.kind << ")";
}

std::ostream& operator<<(std::ostream& out, const Found& found) {
    out << "Found(" << found.slot << ", " << describe(found.outcome);
    out << ", key " << (found.keyParameter ? "\"" + *found.keyParameter + "\"" : std::string("none"));
    out << ", scale " << (found.scaleParameter ? "\"" + *found.scaleParameter + "\"" : std::string("none"));
    return out << ")";
}

std::ostream& operator<<(std::ostream& out, const Pass& pass) {
    out << "Pass(" << pass.found.size() << " found, " << pass.unread << " unread, problem "
        << (pass.problem ? "\"" + *pass.problem + "\"" : std::string("none")) << ")";
    for (const auto& found : pass.found) out << "\n  " << found;
    return out;
}

}  // namespace tavrel::LogicTuners
