#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrel {

// The three DAWs, in this order. Stored and sent as the raw value.
enum class DAWKind { logic, ableton, proTools };

inline constexpr std::array<DAWKind, 3> allDAWKinds{DAWKind::logic, DAWKind::ableton, DAWKind::proTools};

// "logic", "ableton", "proTools".
std::string_view rawValue(DAWKind kind);
std::optional<DAWKind> dawKindFromRawValue(std::string_view raw);

// The application's bundle identifier: "com.apple.logic10",
// "com.ableton.live", "com.avid.ProTools".
std::string_view bundleIdentifier(DAWKind kind);

// Live by prefix (every Live edition has its own identifier); Logic and
// Pro Tools only by equality.
std::optional<DAWKind> dawKindFromBundleID(std::string_view bundleID);

// From the project file's extension, lower-cased: "logicx", "als", "ptx".
// Looks at the name only; a trailing "/" of a bundle path is ignored.
std::optional<DAWKind> dawKindFromFile(const std::filesystem::path& file);

// The word the interface names a DAW by: "Logic", "Live", "Pro Tools".
std::string_view displayWord(DAWKind kind);

void to_json(Json::Value& json, DAWKind kind);
// Throws nlohmann::json::type_error for anything but a known raw value.
void from_json(const Json::Value& json, DAWKind& kind);

}  // namespace tavrel
