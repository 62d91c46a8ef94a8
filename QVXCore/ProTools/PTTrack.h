#pragma once

#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// One track as Pro Tools' track list gives it. Decoding never fails: a
// missing or mistyped key gives the field's empty value.
struct PTTrack {
    std::string name;
    std::string type;                   // PTSL word, e.g. TT_Audio
    std::optional<std::string> format;  // e.g. TF_Mono
    int index = 0;
    std::string id;
    std::optional<std::string> color;   // "#" and eight hex digits: alpha, red, green, blue
    std::optional<std::string> parentFolder;
    std::optional<bool> isHidden;
    std::optional<bool> isSelected;
    std::optional<bool> isSoloed;
    std::optional<bool> isSoloSafe;
    std::optional<bool> isMuted;
    std::optional<bool> isInactive;
    std::optional<bool> containsClips;
    std::optional<bool> isOpen;

    bool operator==(const PTTrack&) const = default;

    static PTTrack decode(const Json::Value& entry);

    // One attribute of "track_attributes"; absent when missing or of a kind
    // that says nothing (a float, a list...).
    static std::optional<bool> flag(const Json::Value& attributes, std::string_view key);

    // A string as it stands, a number in its shortest decimal form, a boolean
    // as 1 or 0; none for null, lists and objects.
    static std::optional<std::string> textForm(const Json::Value& value);

    bool isFolder() const;
    // False for the track kinds that hold no audio of their own to list
    // (master, VCA, tempo, markers and other rulers...).
    bool kind() const;
    // 0xRRGGBB of `color`, the alpha byte dropped.
    std::optional<int> rgb() const;
};

}  // namespace tavrel
