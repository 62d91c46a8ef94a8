#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What one of Logic's windows shows: its project file, unsaved changes and
// title. Any field is empty when Logic does not give it.
struct LogicDocumentState {
    // The project file from the window's AXDocument (a standardised absolute
    // path without a trailing separator); none for a project never saved.
    std::optional<std::filesystem::path> url;
    // AXEdited of the window's close button; none when that cannot be read.
    std::optional<bool> edited;
    std::optional<std::string> title;  // the window's AXTitle

    bool operator==(const LogicDocumentState&) const = default;

    // A new project that was never saved: no url and a title that begins
    // with "Untitled".
    bool isUntitled() const;
    // The project's file name without its extension; none without a url.
    std::optional<std::string> name() const;
};

// Reads the document state of Logic's windows. Keeps no state; every
// operation blocks the calling thread while it reads.
namespace LogicDocument {

// Logic's main window (AXSafe::mainWindow of its application element).
std::optional<platform::AXElement> mainWindow(int32_t pid);

// The state of the main window; the empty state without one.
LogicDocumentState state(int32_t pid);

// The states of all Logic's windows, in window order, only those with a url.
std::vector<LogicDocumentState> states(int32_t pid);

// The state of one window element.
LogicDocumentState stateOfWindow(const platform::AXElement& window);

// The file an AXDocument text names: a file URL (percent-decoded) or a bare
// absolute path, standardised; none for anything else.
std::optional<std::filesystem::path> fileFromDocumentText(const std::string& text);

}  // namespace LogicDocument

}  // namespace tavrel
