#pragma once

#include "Platform/System/Clock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One titled item of Logic's menus.
struct LogicCommand {
    // Titles from the menu-bar menu down to the item, as Logic shows them.
    std::vector<std::string> path;
    bool enabled = false;                 // AXEnabled when read; false when unreadable
    std::optional<std::string> shortcut;  // the key command as display text, e.g. "⇧⌘S"
    bool isSubmenu = false;               // the item has items of its own

    bool operator==(const LogicCommand&) const = default;

    // The last title of the path; empty for an empty path.
    std::string title() const;
};

// A flat map of Logic's menu commands, read from its menu bar, kept in
// "logic-commands.json" for one Logic version, and searched by title or
// words. Keeps no state; every operation blocks the calling thread.
namespace LogicCommandMap {

inline constexpr const char* fileName = "logic-commands.json";
// The depth the menu-map diagnostics command reads with.
inline constexpr int diagnosticsDepth = 8;
// Where Logic is installed when no running Logic tells its bundle.
inline constexpr const char* installedBundle = "/Applications/Logic Pro.app";

// The content of the file.
struct Saved {
    std::string logicVersion;
    platform::WallTime readAt;
    std::vector<LogicCommand> commands;
    bool operator==(const Saved&) const = default;
};

// Every titled item of Logic's menu bar, depth first, each item before its
// submenu's items; the items of a top menu are at depth 1. Empty when the
// menu bar cannot be read.
std::vector<LogicCommand> read(int32_t pid, int greatestDepth);

// CFBundleShortVersionString of the installed Logic's Info.plist: the
// running Logic's bundle when known, else installedBundle.
std::optional<std::string> logicVersion();
std::optional<std::string> logicVersion(const std::filesystem::path& bundle);

// Places::productSupport() / fileName.
std::filesystem::path fileURL();

// Writes the map atomically with the current time; a failure leaves any
// earlier file in place and is not reported.
void save(const std::vector<LogicCommand>& commands, const std::string& logicVersion,
          const std::filesystem::path& file);

// The saved commands when the file decodes and was saved for exactly this
// Logic version; none otherwise.
std::optional<std::vector<LogicCommand>> load(const std::string& logicVersion, const std::filesystem::path& file);

// The file's JSON (compact; "shortcut" left out when none) and back.
std::string encode(const Saved& saved);
std::optional<Saved> decode(std::string_view json);

// Commands whose last title is the same title (normal form), in order.
std::vector<LogicCommand> commandsTitled(std::string_view title, const std::vector<LogicCommand>& commands);

// Commands whose normalised path holds every word of the query as a
// substring, in order; a query without words keeps every command.
std::vector<LogicCommand> search(std::string_view query, const std::vector<LogicCommand>& commands);

// The display text of a key command from AXMenuItemCmdChar,
// AXMenuItemCmdModifiers and AXMenuItemCmdGlyph: the modifier glyphs
// (⌃ ⌥ ⇧ ⌘, in that order) and the key; none when there is no key.
std::optional<std::string> shortcutText(const std::optional<std::string>& character,
                                        std::optional<int64_t> modifiers, std::optional<int64_t> glyph);

}  // namespace LogicCommandMap

}  // namespace tavrel
