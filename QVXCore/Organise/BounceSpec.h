#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Organise/BounceOptions.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Whole tracks bounced in place, or each track's regions onto a new track.
// Stored as the bare raw value under "bounceLength".
enum class BounceLength { wholeTrack, regionsOnly };

inline constexpr std::string_view bounceLengthSettingsKey = "bounceLength";
inline constexpr std::array<BounceLength, 2> allBounceLengths{BounceLength::wholeTrack, BounceLength::regionsOnly};

// "wholeTrack", "regionsOnly".
std::string_view rawValue(BounceLength length);
std::optional<BounceLength> bounceLengthFromRawValue(std::string_view raw);
// The stored "bounceLength"; none when absent or not one of the raw values.
std::optional<BounceLength> storedBounceLength(const SettingsStore& settings);
Files::Status storeBounceLength(SettingsStore& settings, BounceLength length);

// How tracks are bounced in place: effects, automation, normalising, what to
// do with Logic's own name for a printed track, the region-bounce options
// and the length. A plain value.
struct BounceSpec {
    bool printEffects = true;  // the dialog's "Bypass Effect Plug-ins" is the opposite
    bool includeAutomation = true;
    DeliverySpec::Normalize normalize = DeliverySpec::Normalize::off;
    std::optional<bool> leaveLogicsName;  // true keeps Logic's name for the printed track
    std::optional<BounceOptions> regions;
    std::optional<BounceLength> length;

    BounceSpec() = default;
    // Without region options.
    BounceSpec(bool printEffects, bool includeAutomation, DeliverySpec::Normalize normalize,
               std::optional<bool> leaveLogicsName = std::nullopt, std::optional<BounceLength> length = std::nullopt);

    bool bouncesRegionsOnly() const { return length == BounceLength::regionsOnly; }

    // The options a regions-only bounce hands the track regions bouncer:
    // always a new track and one file per region; source and boxes from
    // `regions` (mute and the default boxes without), with bypassEffects and
    // volumePanAutomation from this spec, and this spec's normalising.
    BounceOptions regionOptions() const;

    bool operator==(const BounceSpec&) const = default;

    // "printEffects", "includeAutomation" and "normalize" always; the others
    // only when present. Reading fails (nlohmann::json::exception) on a
    // missing required key, a wrong type or an unknown raw value.
    Json::Value toJson() const;
    static BounceSpec fromJson(const Json::Value& json);
    std::string encoded() const;
    static std::optional<BounceSpec> decode(std::string_view bytes);
};

void to_json(Json::Value& json, const BounceSpec& spec);
void from_json(const Json::Value& json, BounceSpec& spec);

}  // namespace tavrel
