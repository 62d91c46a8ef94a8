#pragma once

#include "QVXCore/Audio/Tuners.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The keys and scales of the tuner instances saved in a Logic project, read
// from the plug-in states in its project data without opening a window.
namespace tavrel::TunerFile {

// From the package's "Alternatives/000/ProjectData"; none when it cannot be
// read, empty when it holds no readable tuner state.
std::optional<std::vector<Tuners::Setting>> settings(const std::filesystem::path& project);

// Every readable tuner state in the bytes, in file order. Damaged or foreign
// states are passed over one by one.
std::vector<Tuners::Setting> settingsInProjectData(std::string_view data);

// The key ("KeyP", 0 to 11) and scale ("ScaP": major, minor, chromatic or the
// plug-in's own "tuning N") of one decoded state; none when either is
// missing, unreadable or out of range.
std::optional<Tuners::Setting> settingInState(std::string_view state);

}  // namespace tavrel::TunerFile
