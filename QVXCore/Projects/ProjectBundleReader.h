#pragma once

#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Projects/ProjectBundleInfo.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Reads what a Logic project bundle (a ".logicx" folder) says about the
// project as a whole, from disk and without Logic: Resources/
// ProjectInformation.plist, the list of alternatives and the first
// alternative's MetaData.plist. Changes nothing and keeps no state.
namespace ProjectBundleReader {

// Only a folder that is no Logic project at all is an error; unreadable or
// malformed property lists become warnings in the info.
std::expected<ProjectBundleInfo, ProjectBundleError> read(const std::filesystem::path& bundle,
                                                          const Redactor& redactor);

// The names in the bundle's "Alternatives" folder without hidden ones, in
// byte order (000 before 001); empty when it cannot be listed.
std::vector<std::string> alternativeNames(const std::filesystem::path& bundle);

// What an alternative's "MetaData.plist" says, unredacted. A key that is
// missing or of another kind leaves its field absent.
struct MetaData {
    std::optional<int64_t> numberOfTracks;
    std::optional<double> beatsPerMinute;
    std::optional<int64_t> sampleRate;
    std::optional<std::string> songKey;
    std::optional<std::string> songGender;
    std::optional<int64_t> signatureNumerator;
    std::optional<int64_t> signatureDenominator;
    std::optional<bool> hasARAPlugins;
    // Only when "AudioFiles" is an array of texts.
    std::optional<std::vector<std::string>> audioFiles;
};
// None when the alternative folder's "MetaData.plist" does not read as a
// dictionary.
std::optional<MetaData> readMetaData(const std::filesystem::path& alternative);

// What "Resources/ProjectInformation.plist" says.
struct ProjectInformation {
    std::optional<std::string> lastSavedFrom;
    std::optional<int64_t> bundleVersion;
    std::optional<bool> hasProjectFolder;
};
std::optional<ProjectInformation> readProjectInformation(const std::filesystem::path& bundle);

// The "AudioFiles" entries as the info carries them.
std::vector<std::string> redactedAudioFiles(const std::vector<std::string>& entries, const Redactor& redactor);

}  // namespace ProjectBundleReader
}  // namespace tavrel
