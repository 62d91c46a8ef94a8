#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Workspace/Workspace.h"

namespace tavrel {

// The installed and running Live: its version, the rule that refuses
// automatic export before Live 12, the words of its settings menu item, and
// which of its preferences folders belongs to a version. Synchronous, no
// state, never raises.
namespace LiveVersion {

inline constexpr std::int64_t minimumForExport = 12;
inline constexpr std::array<std::string_view, 2> settingsTitles{"Settings", "Preferences"};
inline constexpr std::string_view folderPrefix = "Live ";
inline constexpr std::string_view logName = "Log.txt";
inline constexpr std::string_view bundleIdentifier = "com.ableton.live";

// Live's preferences folder of the user's Library.
std::filesystem::path preferencesRoot();

// The short version an application states: the workspace's when it gives
// one, else the CFBundleShortVersionString of the bundle it names.
std::optional<std::string> shortVersion(const platform::RunningApplication& application);

// The version of the Live application running as `pid`, first word only.
std::optional<std::string> ofProcess(std::int32_t pid);

// White space trimmed from both ends, then the text up to the first blank.
std::optional<std::string> firstWord(std::string_view text);
// The whole number of the leading digits; none without one.
std::optional<std::int64_t> major(std::string_view text);
// None, or "Auto export needs Live 12 — this is Live 11.".
std::optional<std::string> exportProblem(const std::optional<std::string>& version);
// Whether a menu title begins with "Settings" or "Preferences" (case matters).
bool isSettingsTitle(std::string_view title);

// The first folder whose name is exactly "Live " and the version.
std::optional<std::filesystem::path> folderNamed(const std::vector<std::filesystem::path>& folders,
                                                 std::string_view version);
// The folder whose "Log.txt" changed last; the earlier one on a tie.
std::optional<std::filesystem::path> newestByLog(const std::vector<std::filesystem::path>& folders);
// The preferences folder of a version among the sub-folders of
// preferencesRoot(): the exact one, else the newest of the same major
// version, else the newest of all.
std::optional<std::filesystem::path> preferencesFolder(const std::vector<std::filesystem::path>& folders,
                                                       const std::optional<std::string>& version);

}  // namespace LiveVersion

}  // namespace tavrel
