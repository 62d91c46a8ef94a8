#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The menu buttons of Logic's tracks area ("Functions", "Edit", "View") and
// the menus they open; serves any pop-up button of Logic's window as well. A
// caller that opens a menu ends with pressing an item (which closes it) or
// with cancelMenu. Synchronous, for background threads; nothing here throws.
namespace TracksAreaMenus {

using platform::AXElement;

inline constexpr std::array<std::string_view, 3> menuTitles{"Functions", "Edit", "View"};

// A menu title of menuTitles (as written there) to its button.
using ButtonMap = std::map<std::string, AXElement>;

// Where an open menu was found.
enum class Anchor {
    button,       // among the menu button's own children
    application,  // among the application element's children
    focus,        // the focused element or one of its ancestors
};
// "button", "application", "focus".
std::string_view rawValue(Anchor anchor);

struct FoundMenu {
    AXElement menu;
    Anchor anchor = Anchor::button;
};

struct OpenedMenu {
    AXElement menu;
    Anchor anchor = Anchor::button;
    std::string action;  // "AXPress" or "AXShowMenu"
};

// Messaging time-out of the presses that open or close a menu.
inline constexpr float quickTimeoutSeconds = 0.35f;
// Bounds of the button walk below the main window.
inline constexpr int buttonWalkDepth = 18;
inline constexpr int buttonWalkVisits = 40000;
// Menu item searches go this many levels below the menu.
inline constexpr int itemSearchLevels = 5;

// AXTitle, else AXDescription, else "", in the comparable form of titles
// (LogicTitle::normalised).
std::string normalisedTitle(const AXElement& element);

// The tracks-area menu buttons of Logic's main window, from the process-wide
// cache while every cached button still reads as such with its title;
// possibly empty. A concurrent caller waits for a rebuild under way.
ButtonMap findAnchor(int32_t pid);

// The buttons among an element's tree (the window is depth 0); stops below
// depth 18, after 40000 visits or once all three titles are found, and never
// looks inside a button.
void collectButtons(const AXElement& element, int depth, int& visits, ButtonMap& found);

// Presses the button ("AXPress", then "AXShowMenu") until a menu shows.
std::optional<OpenedMenu> openContextMenu(const AXElement& button, int32_t pid);

// The open menu of the button: its own child, a child of the application, or
// the focused element or one of its three nearest ancestors.
std::optional<FoundMenu> findOpenMenu(const AXElement& button, int32_t pid);

// The first menu item, depth-first and five levels deep, whose normalised
// AXTitle is one of the titles (normalised here). No translation: callers
// pass every wording they accept.
std::optional<AXElement> matchItem(const AXElement& menu, const std::vector<std::string>& titles);

// The item at the end of a title path through submenus; none for an empty
// path or a title not found.
std::optional<AXElement> itemAtPath(const AXElement& menu, const std::vector<std::string>& path);

// The non-empty titles of every menu item, depth-first, five levels deep.
std::vector<std::string> itemTitles(const AXElement& menu);

// AXCancel on the menu, then a press on its button when it stays open;
// true once no menu of the button is open.
bool cancelMenu(const AXElement& menu, const AXElement& button, int32_t pid);

// Empties the process-wide button cache; tests only.
void resetForTests();

}  // namespace TracksAreaMenus
}  // namespace tavrel
