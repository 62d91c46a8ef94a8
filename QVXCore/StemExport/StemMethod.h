#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <optional>
#include <string_view>

namespace tavrel {

// How the stems of a session are made.
enum class StemMethod {
    everyTrack,     // every track through File › Export
    groups,         // the group tracks' files; the tracks inside are set aside
    chosenTracks,   // the chosen tracks' files; the others are set aside
    bounceInPlace,  // printed in place, then copied out
    throughMaster,  // each track soloed and bounced through the master
};

inline constexpr std::array<StemMethod, 5> allStemMethods{StemMethod::everyTrack, StemMethod::groups,
                                                          StemMethod::chosenTracks, StemMethod::bounceInPlace,
                                                          StemMethod::throughMaster};

// "everyTrack", "groups", "chosenTracks", "bounceInPlace", "throughMaster".
std::string_view rawValue(StemMethod method);
std::optional<StemMethod> stemMethodFromRawValue(std::string_view raw);

void to_json(Json::Value& json, StemMethod method);
// Throws nlohmann::json::type_error for anything but a raw value.
void from_json(const Json::Value& json, StemMethod& method);

}  // namespace tavrel
