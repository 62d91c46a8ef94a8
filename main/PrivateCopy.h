#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The application starts the uninstaller from a copy in a fresh folder of
// its own under the temporary folder; the copy takes that folder away when
// it ends, so no run leaves one behind.
namespace tavrel::uninstaller::PrivateCopy {

namespace fs = std::filesystem;

// As the application names them: the folder "tavrel-uninstall-" and six
// letters or digits (mkdtemp's), the copy inside it "uninstall-tavrel".
inline constexpr std::string_view folderPrefix = "tavrel-uninstall-";
inline constexpr std::string_view programName = "uninstall-tavrel";

bool isFolderName(std::string_view name);

// Whether `program` is such a copy: named so, in a folder named so that
// belongs to this user, is 0700 and holds the copy alone, neither a link.
bool isPrivateCopy(const fs::path& program);

// Removes the copy and its folder when `program` is one; nothing otherwise.
// Whether it removed them.
bool removeIfPrivateCopy(const fs::path& program);

// The program this process runs, when the system says.
std::optional<fs::path> runningProgram();

}  // namespace tavrel::uninstaller::PrivateCopy
