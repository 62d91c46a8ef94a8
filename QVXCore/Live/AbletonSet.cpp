#include "QVXCore/Live/AbletonSet.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tavrel {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <typename T>
std::size_t hashOptional(const std::optional<T>& value) {
    return value ? std::hash<T>{}(*value) : 0x51ed270b27cc1a4dULL;
}

constexpr std::array<std::string_view, 4> kindRawValues{"midi", "audio", "group", "returnTrack"};

}  // namespace

std::size_t hashValue(const AbletonSample& sample) {
    std::size_t seed = std::hash<std::string>{}(sample.path);
    combine(seed, std::hash<std::string>{}(sample.relativePath));
    combine(seed, hashOptional(sample.relativePathType));
    combine(seed, hashOptional(sample.fileSize));
    combine(seed, hashOptional(sample.crc));
    combine(seed, hashOptional(sample.packName));
    return seed;
}

std::size_t hashValue(const AbletonPlugin& plugin) {
    std::size_t seed = std::hash<std::string>{}(plugin.name);
    combine(seed, std::hash<bool>{}(plugin.missing));
    combine(seed, std::hash<std::string>{}(plugin.format));
    return seed;
}

std::string_view rawValue(AbletonTrack::Kind kind) { return kindRawValues[static_cast<std::size_t>(kind)]; }

std::optional<AbletonTrack::Kind> abletonTrackKindFromRawValue(std::string_view raw) {
    const auto found = std::ranges::find(kindRawValues, raw);
    if (found == kindRawValues.end()) return std::nullopt;
    return static_cast<AbletonTrack::Kind>(std::distance(kindRawValues.begin(), found));
}

std::vector<AbletonTrack> AbletonSet::tracksWithoutReturns() const {
    std::vector<AbletonTrack> out;
    std::ranges::copy_if(tracks, std::back_inserter(out),
                         [](const AbletonTrack& track) { return track.kind != AbletonTrack::Kind::returnTrack; });
    return out;
}

}  // namespace tavrel
