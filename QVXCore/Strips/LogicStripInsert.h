#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Plugins/LogicPreset.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Putting plug-ins into the strips Logic's inspector shows, through the
// strip's empty slot and the plug-in menu it opens, with a read-back.
namespace LogicMixer {

// The change, and the plug-in window when the insert saw it open.
struct Insertion {
    LogicStrip::Change change;
    std::optional<platform::AXElement> window;
};

// Into the next empty slot of the selected track's strip (the left one).
Insertion insertPlugin(std::string_view name, const std::optional<std::string>& manufacturer, int32_t pid);
// Into the next empty slot of the output strip beside it.
Insertion insertOutputPlugin(std::string_view name, const std::optional<std::string>& manufacturer, int32_t pid);
// The output strip's Setting button: the right one of the level pair.
std::optional<platform::AXElement> outputSettingButton(const platform::AXElement& window);
// The output strip's plug-ins and the texts under it.
std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> readOutputStrip(int32_t pid);

// Inserts the plug-in and, when a setting is named, chooses it in the
// window Logic opened, then closes that window.
LogicStrip::Change insertPluginWithSetting(std::string_view name, const std::optional<std::string>& manufacturer,
                                           const std::optional<std::string>& setting,
                                           const std::vector<std::string>& folders, int32_t pid);

}  // namespace LogicMixer

namespace PluginWindows {

// Presses the window's close button (then 0.4 s); nothing without one.
void pressControl(const platform::AXElement& window);
// Chooses the setting in the window's settings pop-up and reads it back.
LogicStrip::Change chooseSetting(std::string_view setting, const std::vector<std::string>& folders,
                                 const platform::AXElement& window);

}  // namespace PluginWindows

namespace LogicStrip {

// Reads the strip until it shows the expected plug-ins (27 reads 0.3 s
// apart); without expected names, until a new non-empty list reads twice.
std::optional<std::vector<std::string>> waitForPlugins(const std::vector<std::string>& expected,
                                                       const std::vector<std::string>& before, int32_t pid);

// Puts a user patch on the selected strip through Logic's Library.
ChannelStripPresets::Outcome loadLibraryPatch(const LogicPreset& preset, int32_t pid, bool confirmed);

// Brings a Library entry into view before it is clicked.
void revealInLibrary(const platform::AXElement& entry, const platform::AXElement& browser, bool firstStep);

}  // namespace LogicStrip
}  // namespace tavrel
