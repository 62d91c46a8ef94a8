#pragma once

#include "QVXCore/Logic/LogicDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Other Logic projects with unsaved changes stand in the way of an
// unattended export: Logic stops to ask about them as soon as the run opens
// or changes another project. These find them and clear them out of the way
// before the run starts. Each blocks its (background) caller and answers
// none on success or one finished sentence.
namespace ProjectsInTheWay {

enum class Choice { saveAndClose, closeWithoutSaving };

// The windows showing a project with unsaved changes that is none of the
// run's projects, in Logic's window order (a project in two windows twice).
// An unknown edited state is not in the way.
std::vector<LogicDocumentState> find(int32_t pid, const std::vector<std::filesystem::path>& runProjects);
// Makes a window of the project Logic's main window; whether it is.
bool bringToFront(const std::filesystem::path& project, int32_t pid);
// Saves the project where it stands.
std::optional<std::string> clear(const std::filesystem::path& project, int32_t pid);
// Closes it, saving first or not.
std::optional<std::string> close(const std::filesystem::path& project, Choice choice, int32_t pid);

// Paths standardised with symbolic links resolved are equal.
bool sameProject(const std::filesystem::path& a, const std::filesystem::path& b);

inline constexpr int frontLooks = 15;
inline constexpr double frontLookSeconds = 0.2;
inline constexpr double saveSeconds = 20.0;
inline constexpr std::size_t questionCharacters = 200;

}  // namespace ProjectsInTheWay
}  // namespace tavrel
