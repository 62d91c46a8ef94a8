#pragma once

#include "QVXCore/Naming/DecidedRole.h"
#include "QVXCore/Naming/Kestrix.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The assistant's track namer: asks the question service what kind of part
// each unsure track is and reads the answers back into roles. It sends
// nothing itself; the caller builds the request and asks.
namespace tavrel::OrviNamer {

struct Heard {
    TrackRole role = TrackRole::unknown;
    double confidence = 0;  // 0 to 1
    bool operator==(const Heard&) const = default;
};

struct Track {
    int64_t number = 0;  // unique within one call; names the question
    std::string name;
    std::vector<std::string> regionNames;
    std::optional<Heard> heard;  // what listening recognised, when it ran
    bool operator==(const Track&) const = default;
};

struct RoleOption {
    TrackRole role;
    std::string_view description;
};

// Every role but folder, in the order offered, with the words sent beside it.
const std::vector<RoleOption>& roles();

inline constexpr double acceptFloor = 0.45;  // lowest accepted probability (inclusive)
inline constexpr double heardFloor = 0.6;    // listening confidence that backs an answer (inclusive)
inline constexpr double unbackedCap = 0.79;  // most an answer nothing else backs may keep
inline constexpr std::size_t regionNamesSent = 8;

// "Audio 7", "inst 1.2", "Track12", "Software Instrument 3", "Bus 1-2"...
bool isDAWDefaultName(std::string_view name);
// Not empty and not a DAW default, once trimmed and lower-cased.
bool isMeaningfulName(std::string_view name);

// The percentage a confidence reads as: × 100, halves away from zero.
long long percentage(double confidence);

struct Asked {
    Json::Value state;
    Kestrix::Questions questions;
};

// `tracks` are those to decide; `names` every track name of the session in
// order, sent as context.
Asked ask(const std::vector<Track>& tracks, const std::vector<std::string>& names);
// The object sent for one track (its part of the question).
Json::Value trackObject(const Track& track);

// The decided roles by track number; tracks without a usable answer are
// absent.
std::map<int64_t, DecidedRole> readAnswers(const Kestrix::Reply& reply, const std::vector<Track>& tracks);

}  // namespace tavrel::OrviNamer
