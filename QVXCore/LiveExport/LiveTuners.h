#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/Audio/Tuners.h"
#include "QVXCore/Live/AbletonBridge.h"

namespace tavrel {

// The pitch-correction devices (tuners) of the set open in Live, found and
// set through our script. Live shows a plug-in's parameters as numbers with
// display texts, so the value for a key is picked among the values a
// parameter offers (asked of Live, or found by stepping the parameter
// through its range), set, read back, and put back when Live disagrees.
//
// Blocking: every call waits on the bridge. Called from the caller's
// background task, which holds one connection for the whole pass.
namespace LiveTuners {

inline constexpr std::int64_t sweepSamples = 49;
inline constexpr std::int64_t sweepSettle = 1;
inline constexpr double readBackPause = 0.25;

// One tuner of the set.
struct Found {
    std::int64_t track = 0;  // the bridge's index of the track holding it
    std::string trackName;   // sent as the expected name with every request
    std::vector<std::int64_t> path;
    std::string device;
    std::string kind;  // the tuner kind's title
    std::optional<std::string> keyParameter;
    std::optional<std::string> scaleParameter;
    bool together = false;  // key and scale are one parameter
    std::optional<Tuners::Setting> setting;
    std::optional<std::string> problem;  // why it cannot be set
    std::optional<std::string> follows;  // what it follows instead of its own key

    bool operator==(const Found&) const = default;
};

// Swept choices, shared by the sets of one pass so that each kind, device
// name and parameter is swept once. The lock guards only the table; two
// calls may sweep the same key, and the later store wins.
class Choices {
public:
    std::optional<std::vector<AbletonBridge::Choice>> find(const std::string& key) const;
    void store(const std::string& key, std::vector<AbletonBridge::Choice> choices);

private:
    mutable std::mutex lock_;
    std::map<std::string, std::vector<AbletonBridge::Choice>> known_;
};

// What Live shows for a parameter: its text when that names something (or
// when the display does not either), else the display.
std::string shownText(std::string_view text, std::string_view display);

// The older-script sentence, or none when the script is new enough.
std::optional<std::string> scriptProblem(const AbletonBridge& bridge);
// Every tuner, in track order and then device order.
AbletonBridge::Result<std::vector<Found>> find(AbletonBridge& bridge);
// The device as a tuner; none when it is not one.
std::optional<Found> recognise(const AbletonBridge::Device& device, std::int64_t track, const std::string& trackName);

// The values a parameter offers: Live's own list when it names them, else
// a sweep (kept in `cache` when given). `movedAway`: the sweep did not put
// the parameter back where it was; such a sweep is not kept.
struct Offered {
    std::vector<AbletonBridge::Choice> choices;
    bool movedAway = false;
};
AbletonBridge::Result<Offered> choices(const std::string& parameter, AbletonBridge& bridge, const Found& found,
                                       Choices* cache);

struct Changed {
    double before = 0;  // the value to put back
    std::string shown;  // what Live shows after the change
};
AbletonBridge::Result<Changed> setParameter(const std::string& parameter, double value, AbletonBridge& bridge,
                                            const Found& found);

// Sets the tuner to the wanted key: failed (with a sentence), unchanged or
// set. Never raises.
Tuners::Outcome set(const Found& found, const Tuners::Key& wanted, AbletonBridge& bridge, Choices* cache);

}  // namespace LiveTuners

}  // namespace tavrel

template <>
struct std::hash<tavrel::LiveTuners::Found> {
    std::size_t operator()(const tavrel::LiveTuners::Found& found) const noexcept;
};
