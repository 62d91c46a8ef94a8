#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"
#include "Sources/HarrowdeskDiagnostics/Shell/PageSwitch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::app {

class ScanViewModel;

// The long-lived models an action works on. The export, clean-up and sounds
// models join it when they are built; their actions are disabled meanwhile.
struct ActionContext {
    ScanViewModel& scanner;
};

// A key command's key: a character, or the Return or Delete key.
struct ActionKey {
    enum class Kind { character, returnKey, deleteKey };
    Kind kind = Kind::character;
    char character = 0;  // lower case as declared: 'r', '1', ','

    static constexpr ActionKey of(char c) { return {Kind::character, c}; }
    static constexpr ActionKey returnKey() { return {Kind::returnKey, 0}; }
    static constexpr ActionKey deleteKey() { return {Kind::deleteKey, 0}; }
    constexpr bool operator==(const ActionKey&) const = default;
};

// Modifiers of a key command, as a set of bits. On this platform command is
// Ctrl, option is Alt and control is Meta.
enum ActionModifier : std::uint8_t { control = 1, option = 2, shift = 4, command = 8 };

// One thing a user can ask from outside the pages: from a menu, a key
// command, the command bar or the assistant's plan.
struct AppAction {
    using Group = AppActionGroup;

    std::string id;  // "^[a-z][a-z0-9_]{0,48}$", unique
    std::string title;
    std::string detail;
    Group group = Group::session;
    std::optional<ActionKey> key;
    std::uint8_t modifiers = command;
    bool asksFirst = false;
    std::function<bool(const ActionContext&)> enabled;
    std::function<void(const ActionContext&)> run;

    // The fixed 25 actions, in menu order.
    static const std::vector<AppAction>& catalogue();
    // Jumps to each page group the page switch offers now (numbered ⌘1 …),
    // then to each single page the edition shows. Worked out on each call.
    static std::vector<AppAction> goActions();
    static AppAction goAction(std::size_t index, PageGroup group, std::string id, std::string name);
    // Whether `id` is one of the jumps to a single page, which have no key.
    static bool isPageJump(std::string_view id);
    // The catalogue and the go actions, made once on first use; callers keep
    // what Edition::offers admits.
    static const std::vector<AppAction>& available();
    // The offered actions of the running edition, in order.
    static std::vector<const AppAction*> offered();
    static const AppAction* find(std::string_view id);
    // "⌃⌥⇧⌘" as present, then "↩", "⌫" or the key upper-cased; none without a key.
    static std::optional<std::string> shortcutText(const AppAction& action);
    // The actions that must have run before another: cleanup_clean needs
    // cleanup_listen, export_now needs export.
    static const std::map<std::string, std::vector<std::string>>& needs();
    // Tests: make the list again on next use (the edition may have changed).
    static void resetForTests();
};

// "session", "tidy", "export", "cleanup", "sounds", "go".
std::string_view rawValue(AppActionGroup group);
std::optional<AppActionGroup> appActionGroupFromRawValue(std::string_view raw);

// Shows a page: sets the scan model's screen (screenDidChange follows).
void showPage(ScanViewModel& scanner, AppScreen screen);
// Shows the page the group opens on; nothing when it offers none.
void showPageGroup(ScanViewModel& scanner, PageGroup group);
bool hasReadSession(const ActionContext& context);

}  // namespace tavrel::app
