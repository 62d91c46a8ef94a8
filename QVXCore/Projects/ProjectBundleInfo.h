#pragma once

#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What a Logic project bundle on disk says about the project as a whole.
// Names and paths are salted tokens, so an info can go into a report as it
// is. A plain value; its JSON form leaves out the optionals that hold
// nothing.
struct ProjectBundleInfo {
    std::optional<std::string> projectName;  // "<PROJECT:…>", "" for a nameless bundle
    std::string bundlePath;                  // "<PATH:….logicx>"
    std::optional<std::string> lastSavedFrom;
    std::optional<int64_t> bundleVersion;
    std::optional<bool> hasProjectFolder;
    std::optional<std::string> alternative;  // the alternative folder read, as named
    int64_t alternativeCount = 0;
    std::optional<int64_t> numberOfTracks;
    std::optional<double> beatsPerMinute;
    std::optional<int64_t> sampleRate;
    std::optional<std::string> songKey;
    std::optional<std::string> songGender;
    std::optional<int64_t> signatureNumerator;
    std::optional<int64_t> signatureDenominator;
    std::optional<bool> hasARAPlugins;
    std::vector<std::string> audioFiles;  // redacted unless the redactor keeps them
    int64_t audioFileCount = 0;
    std::vector<std::string> warnings;    // finished sentences, in order

    bool operator==(const ProjectBundleInfo&) const = default;

    Json::Value toJson() const;
    // None when a required key (bundlePath, the counts, the lists) is missing
    // or any key holds a value of the wrong kind.
    static std::optional<ProjectBundleInfo> fromJson(const Json::Value& value);
};

// Why a folder could not be read as a Logic project at all. Carries the
// plain path; the description is what the user sees.
struct ProjectBundleError {
    enum class Kind { notADirectory, notALogicProject, noAlternatives };
    Kind kind = Kind::notADirectory;
    std::string path;

    std::string description() const;
    bool operator==(const ProjectBundleError&) const = default;
};

}  // namespace tavrel
