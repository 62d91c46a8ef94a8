#pragma once

#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Plugins/InstalledAudioUnits.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel {

// Puts the Audio Units of a saved Logic channel strip onto the track
// selected in Live: each state becomes an Audio Unit preset file that Live's
// browser lists under the plug-in, and is loaded there through our script.
// Logic's own plug-ins cannot go and are counted. The first plug-in that
// cannot be sent ends the run. Blocks its caller; the caller holds the
// bridge connection for the whole call.
namespace LiveChains {

struct Slot {
    std::string plugin;  // Live's name for it, or "<manufacturer> <subtype>" when not installed
    std::string result;
    bool ok = false;
    bool operator==(const Slot&) const = default;
};

struct Outcome {
    struct Sent {
        std::string track;
        std::vector<Slot> slots;
        int leftOut = 0;
        bool operator==(const Sent&) const = default;
    };
    struct Refused {
        std::string sentence;
        bool operator==(const Refused&) const = default;
    };
    std::variant<Sent, Refused> value;

    static Outcome sent(std::string track, std::vector<Slot> slots, int leftOut) {
        return {Sent{std::move(track), std::move(slots), leftOut}};
    }
    static Outcome refused(std::string sentence) { return {Refused{std::move(sentence)}}; }
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

inline constexpr double waitSeconds = 6.0;
inline constexpr int browseAttempts = 25;
inline constexpr double browsePauseSeconds = 0.3;
inline constexpr double devicePollSeconds = 0.15;

Outcome send(std::string_view chain, std::string_view chainName, AbletonBridge& bridge,
             const InstalledAudioUnits::Names& installed, double waitSeconds, const std::filesystem::path& presets);
std::optional<std::int64_t> deviceCount(AbletonBridge& bridge, std::int64_t track);
// Logic's own plug-in blocks ("GAMETSPP") in the chain's bytes.
int logicPluginCount(std::string_view chain);

// The script's answers, as the run reads them. "find_plugin": the browser
// paths that hold the plug-in, each a list of names; none unless every path
// is a list of texts. "browse": whether the listed items name the file.
// "devices": how many devices the track holds; none unless every item is an
// object.
std::optional<std::vector<std::vector<std::string>>> pluginPlaces(const Json::Value& found);
bool browseLists(const Json::Value& listed, std::string_view file);
std::optional<std::int64_t> devicesListed(const Json::Value& devices);

}  // namespace LiveChains
}  // namespace tavrel
