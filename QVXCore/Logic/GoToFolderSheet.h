#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The steps every Go to Folder run shares, whichever panel it points: the
// keys it sends, the focus it checks, finding and giving up the sheet, and
// confirming the path. The runs themselves choose how the path goes in and
// how often the sheet is tried.
namespace GoToFolderSheet {

inline constexpr uint16_t gKey = 5;
inline constexpr uint16_t deleteKey = 51;
inline constexpr uint16_t returnKey = 36;
inline constexpr double keyGapSeconds = 0.03;

// The folder as the sheet takes it: normal form, no trailing slash.
std::string folderPath(const std::filesystem::path& folder);

// One key down and up, marked as ours and as one automated action.
void pressKey(uint16_t keyCode, uint64_t flags = 0);

// An attribute whose value is an element; none when it is not one.
std::optional<platform::AXElement> elementAttribute(const platform::AXElement& element, std::string_view name);

// The panel is the application's focused window, or a sheet on it.
bool panelHasFocus(const platform::AXElement& application, const platform::AXElement& panel);

bool fieldHasFocus(const platform::AXElement& application, const platform::AXElement& field);

// Makes the panel the main window and raises it.
void raisePanel(const platform::AXElement& panel);

// "Logic", the name of the other application in front, or "nothing".
std::string frontApplicationName(int32_t pid);

// How many UTF-16 units the text takes, as the field's selection counts.
int64_t utf16Length(std::string_view text);

// Which new element of the application, besides a sheet on the panel, may
// be the one the key opened: any new sheet, or only a new sheet that holds a
// path field. A window is never taken: one that opens as the key goes out
// (a plug-in's, a question) would get the path, Delete and Return.
enum class Elsewhere { sheetsOnly, sheetsWithPathField };

// The Go to Folder sheet once the key opened it: on the panel, else a new
// one of the application not among `earlier`; polled for `allowanceSeconds`.
std::optional<platform::AXElement> openedSheet(const platform::AXElement& panel, int32_t pid,
                                               const std::vector<platform::AXElement>& earlier, double allowanceSeconds,
                                               Elsewhere elsewhere);

// The sheet's first text field that takes a value.
std::optional<platform::AXElement> pathField(const platform::AXElement& sheet);

// Cancels the sheet (never the panel) and gives the sentence back.
std::optional<std::string> givingUp(const platform::AXElement& sheet, std::string sentence);

// Sets the field's value to `text` with the insertion point at its end,
// marked as ours.
void setValueAtEnd(const platform::AXElement& field, const std::string& text);

// Return on the sheet; a sheet still up afterwards (the folder could not be
// found) is cancelled, so it cannot hold the panel back.
void confirm(const platform::AXElement& sheet);

}  // namespace GoToFolderSheet

}  // namespace tavrel
