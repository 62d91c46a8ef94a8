#pragma once

#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Projects/ProjectBundleInfo.h"

#include <expected>
#include <filesystem>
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

// The "AudioFiles" entries as the info carries them.
std::vector<std::string> redactedAudioFiles(const std::vector<std::string>& entries, const Redactor& redactor);

}  // namespace ProjectBundleReader
}  // namespace tavrel
