#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Logic/DialogControls.h"

namespace tavrel {

// The rules of a Live export that need no Live: which tracks become stems
// and why the others do not, which of Live's files belongs to which track,
// how long a render must be, the buttons of a collected dialog, and the
// refusal of a Live older than 12. Plain values in and out; never raises.
namespace LiveExport {

// Reasons, appended to the track's name.
inline constexpr std::string_view noClips = ": no clips";
inline constexpr std::string_view onlyInSession = ": its clips are only in the Session, not the Arrangement";
inline constexpr std::string_view muted = ": muted";
inline constexpr std::string_view inMutedGroup = ": in the muted group ";
inline constexpr std::string_view notInSet = ": not in the set";

struct Choice {
    std::vector<std::string> exported;
    std::vector<std::string> leftOut;  // the track's name and its reason
    bool operator==(const Choice&) const = default;
};

// Positions and length in beats.
struct RenderRange {
    bool loopOn = false;
    double start = 0;
    double length = 0;
    bool operator==(const RenderRange&) const = default;
};

using Tracks = std::vector<AbletonBridge::Track>;
// Track name to track; the first of two alike keeps the name.
using NameIndex = std::unordered_map<std::string, const AbletonBridge::Track*>;

NameIndex nameIndex(const Tracks& tracks);

// Every stem method but groups; `chosen` only for the chosen-tracks method.
Choice chooseTracks(const Tracks& tracks, const std::optional<std::vector<std::string>>& chosen);
// The groups method: the top-level tracks that carry something audible.
Choice chooseGroupStems(const Tracks& tracks);
std::vector<std::string> trackNames(const Tracks& tracks);
// The track, its group, that group's group, … until a group is missing or
// comes round again.
std::vector<const AbletonBridge::Track*> groupChain(const AbletonBridge::Track& track, const NameIndex& index);

// Track name to the base name of the file Live wrote for it.
std::map<std::string, std::string> matchFileNames(const std::vector<std::string>& files,
                                                  const std::vector<std::string>& tracks);

// Whole bars covering the music and one more; none without an end.
std::optional<RenderRange> renderLength(const AbletonBridge::Song& song);

struct Button {
    std::string label;
    platform::AXElement element;
};
std::vector<Button> dialogButtons(const std::vector<CollectedControl>& controls);

// None, or the refusal of a Live older than 12 running as `pid`.
std::optional<std::string> versionProblem(std::int32_t pid);
// The first word of the running Live's short version.
std::optional<std::string> runningVersion();

}  // namespace LiveExport

}  // namespace tavrel
