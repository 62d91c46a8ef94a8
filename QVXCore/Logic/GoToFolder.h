#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrel::LogicDialog {

// Pointing an open save panel of Logic at a folder through its Go to Folder
// sheet (⇧⌘G), from outside Logic: the path goes into the sheet's field as a
// value followed by a Delete keystroke (Logic must see a key in the field),
// Return confirms, and the panel's "Where:" pop-up is read back.
inline constexpr int goToFolderAttempts = 3;
inline constexpr double goToFolderRaiseSeconds = 0.4;
inline constexpr double goToFolderNotFocusedSeconds = 0.5;
inline constexpr double goToFolderFrontSeconds = 2.0;
inline constexpr double goToFolderSheetSeconds = 2.5;
inline constexpr double goToFolderPollSeconds = 0.2;
inline constexpr double goToFolderFieldSettleSeconds = 0.2;
inline constexpr double goToFolderAfterDeleteSeconds = 0.5;
inline constexpr double goToFolderSheetGoneSeconds = 3.0;
inline constexpr double goToFolderAfterReturnSeconds = 0.8;

// Takes the panel to `folder` (which exists): none when its "Where:" then
// shows the folder, else a lower-case sentence saying what went wrong.
// Opening the sheet is tried three times; after it opened, any failure
// cancels the sheet (never the panel) and gives its sentence at once.
std::optional<std::string> goToFolder(const std::filesystem::path& folder, const platform::AXElement& panel,
                                      int32_t pid);

}  // namespace tavrel::LogicDialog
