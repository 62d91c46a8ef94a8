#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::LogicDialog {

// Identifier of the save panel's own name field.
inline constexpr std::string_view saveNameIdentifier = "saveAsNameTextField";
inline constexpr double nameFieldPollSeconds = 0.2;
inline constexpr int setNameAttempts = 2;
inline constexpr double setNameReadBackSeconds = 1.0;
inline constexpr double setNameReadBackPollSeconds = 0.1;

// The text field of a save panel that takes the file name: the one with
// saveNameIdentifier, else the first settable text field that is neither the
// search field nor the tags field. Looks again every 0.2 s until the limit
// (at least once) and gives up at once when the panel closes.
std::optional<platform::AXElement> saveNameField(const platform::AXElement& dialog, double timeoutSeconds);

// Types the name (twice at most) until the field reads it, alone or followed
// by "." and one of the extensions (the panel may add the extension itself).
bool setNameField(const platform::AXElement& field, std::string_view name,
                  const std::vector<std::string>& extensions);

}  // namespace tavrel::LogicDialog
