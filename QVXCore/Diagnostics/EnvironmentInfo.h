#pragma once

#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The computer and the application at the moment a diagnostic report is
// made. Holds no names of the user, projects or files.
struct EnvironmentInfo {
    std::string osVersion;     // "12.0.0": major, minor, patch always written
    std::string appVersion;    // the build's version, "dev" when it has none
    std::string architecture;  // a constant of the build, "x86_64"
    std::vector<std::string> systemLanguages;  // at most four, "en-GB"
    std::string generatedAt;   // "2025-03-01T18:04:09Z"

    bool operator==(const EnvironmentInfo&) const = default;

    // Now, from /etc/os-release, LANGUAGE / LANG and the injected clock.
    static EnvironmentInfo current();

    // VERSION_ID of an os-release text as three numbers ("12" gives
    // "12.0.0"); "0.0.0" when it has none.
    static std::string osVersionFrom(std::string_view osRelease);
    // The operating system's version as current() writes it.
    static std::string currentOSVersion();
    // The application's version: the build's, else "dev".
    static std::string currentAppVersion();
    // LANGUAGE's list (colon-separated) else LANG, as language tags: "en_GB.UTF-8"
    // gives "en-GB"; "C" and "POSIX" are no language. At most four.
    static std::vector<std::string> languagesFrom(const std::optional<std::string>& language,
                                                  const std::optional<std::string>& lang);
    // The build's architecture name.
    static std::string buildArchitecture();
};

// Decoding throws nlohmann::json::exception on a missing key or wrong type.
void to_json(Json::Value& json, const EnvironmentInfo& info);
void from_json(const Json::Value& json, EnvironmentInfo& info);

}  // namespace tavrel
