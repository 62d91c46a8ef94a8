#pragma once

#include "Platform/Accessibility/MemoryAX.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

// The menu bar of a simulated application as accessibility nodes: an
// "AXMenuBar" whose "AXMenuBarItem" children each hold one "AXMenu" of
// "AXMenuItem"s; an item with a submenu holds an "AXMenu" of its own. Menus
// are readable without being opened, as the host presents them, unless their
// items are deferred.
//
//   bar.addItem({"Edit"}, "Select All", [&] { ...; return AXError::success; });
//   bar.addItem({"Edit", "Select Tracks"}, "Unused", handler);   // submenu made on the way
//   bar.setEnabled(bar.item({"Edit", "Select All"}), false);
//   SimulatedMenuBar::setShortcut(bar.item({"File", "Save As…"}), "s", 1);  // ⇧⌘S
//
// Paths are always given in the titles the items were made with (English
// for a host's own items); a title shown on screen matches as well. With a
// translator set, every item shows the translation of the title it was made
// with.
//
// Pressing ("AXPress") a disabled item runs nothing and answers
// cannotComplete; pressing an item with a submenu only opens it.
class SimulatedMenuBar {
public:
    using Handler = std::function<AXError()>;
    // The title shown for a title an item was made with.
    using Translator = std::function<std::string(const std::string& title)>;

    explicit SimulatedMenuBar(MemoryAXNode::Ptr bar);
    const MemoryAXNode::Ptr& node() const { return bar_; }

    // The "AXMenu" at the path: a bar item's title, then submenu item titles.
    // Missing bar items and submenus are made (appended) on the way.
    MemoryAXNode::Ptr menu(const std::vector<std::string>& path);
    // Appends an item to the menu at `menuPath`. An item of that title is
    // there already (one of the host's own): that one is given back instead,
    // taking the handler (when one is given) and the enabled state.
    MemoryAXNode::Ptr addItem(const std::vector<std::string>& menuPath, std::string title, Handler handler = {},
                              bool enabled = true);
    // Appends an item even when one of that title is there (a list of
    // windows may hold two alike).
    MemoryAXNode::Ptr appendItem(const std::vector<std::string>& menuPath, std::string title, Handler handler = {},
                                 bool enabled = true);
    // Inserts an item at a position of the menu (moving one of that title there).
    MemoryAXNode::Ptr insertItem(const std::vector<std::string>& menuPath, std::size_t index, std::string title,
                                 Handler handler = {}, bool enabled = true);
    // A separator: an untitled, disabled item.
    MemoryAXNode::Ptr addSeparator(const std::vector<std::string>& menuPath);
    // The item at the path (menu titles, then the item's title); null when absent.
    MemoryAXNode::Ptr item(const std::vector<std::string>& path) const;
    // The items of the menu at the path, in order; empty when absent.
    std::vector<MemoryAXNode::Ptr> items(const std::vector<std::string>& menuPath) const;

    // Retitles every item made here; an empty translator shows titles as made.
    void setTranslator(Translator translator);
    // The title the item was made with; its shown title for nodes made elsewhere.
    std::string madeTitle(const MemoryAXNode::Ptr& item) const;

    // The menu's items stay out of the tree until the menu opens: a press on
    // its bar item or submenu item puts them in and posts "AXMenuOpened" on
    // the menu; "AXCancel" on either takes them out again and posts
    // "AXMenuClosed". Items added meanwhile wait with them.
    void deferItems(const std::vector<std::string>& menuPath);

    static void setEnabled(const MemoryAXNode::Ptr& item, bool enabled);
    // Shows exactly this title, whatever the translator.
    static void setTitle(const MemoryAXNode::Ptr& item, std::string title);
    // Replaces what pressing the item does.
    static void setHandler(const MemoryAXNode::Ptr& item, Handler handler);
    // Pressing the enabled item runs nothing and answers `error`.
    static void failPress(const MemoryAXNode::Ptr& item, AXError error);
    // The key command: "AXMenuItemCmdChar", "AXMenuItemCmdModifiers" (bits:
    // 1 Shift, 2 Option, 4 Control, 8 no Command) and, when given,
    // "AXMenuItemCmdGlyph".
    static void setShortcut(const MemoryAXNode::Ptr& item, std::string character, int modifiers = 0,
                            std::optional<int> glyph = std::nullopt);
    // "AXMenuItemMarkChar": "✓" for a ticked item, "" otherwise.
    static void setMarked(const MemoryAXNode::Ptr& item, bool marked);

    struct State;

private:
    MemoryAXNode::Ptr findMenu(const std::vector<std::string>& path) const;
    MemoryAXNode::Ptr makeItem(std::string title, Handler handler, bool enabled);
    MemoryAXNode::Ptr reuse(const std::vector<std::string>& menuPath, const std::string& title, Handler& handler,
                            bool enabled);
    MemoryAXNode::Ptr place(const std::vector<std::string>& menuPath, std::optional<std::size_t> index,
                            MemoryAXNode::Ptr item);

    MemoryAXNode::Ptr bar_;
    std::shared_ptr<State> state_;
};

}  // namespace tavrel::platform
