// The control bar's Key Signature display with its menu of keys, the
// Go To Position dialog (Navigate › Go To › Position…) that takes typed
// positions while its New field has the keyboard, and keyboard focus.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <algorithm>
#include <array>

namespace tavrel::platform::simlogic {

namespace {

constexpr uint16_t kSpaceKey = 49;
constexpr uint16_t kReturnKey = 36;
constexpr uint16_t kEnterKey = 76;
constexpr uint16_t kEscapeKey = 53;
constexpr double kPartWidth = 36;

// The digit a virtual key code types; none for other keys.
std::optional<char> digitOf(uint16_t keyCode) {
    constexpr std::array<std::pair<uint16_t, char>, 10> digits{{{29, '0'}, {18, '1'}, {19, '2'}, {20, '3'},
                                                                {21, '4'}, {23, '5'}, {22, '6'}, {26, '7'},
                                                                {28, '8'}, {25, '9'}}};
    for (auto [code, digit] : digits)
        if (code == keyCode) return digit;
    return std::nullopt;
}

std::string joined(const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

bool isWithin(MemoryAXNode::Ptr node, const MemoryAXNode::Ptr& ancestor) {
    for (; node; node = node->parent())
        if (node == ancestor) return true;
    return false;
}

}  // namespace

// --- Keyboard focus --------------------------------------------------------------

void Host::setFocus(const MemoryAXNode::Ptr& node) {
    focusNode = node;
    if (!app) return;
    if (node)
        app->set("AXFocusedUIElement", node->element());
    else
        app->remove("AXFocusedUIElement");
}

MemoryAXNode::Ptr Host::focus() const { return focusNode.lock(); }

// --- The key signature -------------------------------------------------------------

std::vector<std::string> Host::keyItems() const {
    if (!keySpec.items.empty()) return keySpec.items;
    // Every spelling Logic lists, by pitch class.
    static const std::vector<std::vector<std::string>> major{
        {"C"}, {"D\u266D", "C\u266F"}, {"D"}, {"E\u266D"}, {"E"}, {"F"},
        {"G\u266D", "F\u266F"}, {"G"}, {"A\u266D"}, {"A"}, {"B\u266D"}, {"B", "C\u266D"}};
    static const std::vector<std::vector<std::string>> minor{
        {"C"}, {"C\u266F"}, {"D"}, {"E\u266D", "D\u266F"}, {"E"}, {"F"},
        {"F\u266F"}, {"G"}, {"G\u266F", "A\u266D"}, {"A"}, {"B\u266D", "A\u266F"}, {"B"}};
    std::vector<std::string> out;
    for (const auto& names : major)
        for (const auto& name : names) out.push_back(name + " Major");
    for (const auto& names : minor)
        for (const auto& name : names) out.push_back(name + " Minor");
    return out;
}

AXError Host::openKeyMenu() {
    MemoryAXNode::Ptr menu;
    {
        Lock lock(mutex);
        if (!keyDisplay || !keyDisplay->isValid()) return AXError::invalidUIElement;
        if (openMenuOf("key")) return AXError::success;
        while (!openMenus.empty()) closeOpenMenu(openMenus.front().owner);
        std::weak_ptr<Host> weak = weak_from_this();
        std::vector<MenuEntry> entries;
        for (const auto& title : keyItems())
            entries.push_back({title, [weak, title]() -> AXError {
                                   if (auto host = weak.lock()) host->pickKey(title);
                                   return AXError::success;
                               }});
        const auto at = keyDisplay->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
        menu = makeMenu(entries, {at.x, at.y + 24}, "key");
        keyDisplay->addChild(menu);
        openMenus.push_back({menu, "key"});
        refresh();
    }
    menu->post("AXMenuOpened");
    return AXError::success;
}

void Host::pickKey(const std::string& title) {
    Lock lock(mutex);
    if (!keySpec.takesPicks) return;
    std::weak_ptr<Host> weak = weak_from_this();
    auto apply = [weak, title] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        const std::string before = host->keySpec.value;
        if (before == title) return;
        host->keySpec.value = title;
        auto* spec = &host->keySpec;
        host->model.pushUndo({LogicModel::keyAction, [spec, before] { spec->value = before; },
                              [spec, title] { spec->value = title; }});
        host->edited = true;
        host->refresh();
    };
    if (keySpec.changeDelay.count() > 0)
        after(keySpec.changeDelay, apply);
    else
        apply();
}

// --- Go To Position -------------------------------------------------------------

AXError Host::requestGoToPosition() {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    if (gotoDialog) {
        toFront(gotoDialog);
        return AXError::success;
    }
    if (gotoPending) return AXError::success;
    if (gotoSpec.openDelay.count() <= 0) {
        openGoToPosition();
        return AXError::success;
    }
    gotoPending = true;
    std::weak_ptr<Host> weak = weak_from_this();
    after(gotoSpec.openDelay, [weak] {
        if (auto host = weak.lock()) host->openGoToPosition();
    });
    return AXError::success;
}

void Host::openGoToPosition() {
    Lock lock(mutex);
    gotoPending = false;
    if (!installed || gotoDialog || !findWindow(1)) return;
    SimulatedLogic::DialogSpec spec;
    spec.kind = SimulatedLogic::DialogSpec::Kind::dialog;
    spec.title = "Go To Position";
    const int id = openDialog(std::move(spec));
    gotoDialog = id;
    entry = PositionEntry{playheadPosition, {}, 0, 0};

    std::weak_ptr<Host> weak = weak_from_this();
    // A label, then the field's group of four parts (bar, beat, division, tick).
    auto field = [&](const std::string& label, bool takesTyping) {
        auto& dialog = dialogs.at(id);
        addText(dialog, label);
        auto group = place(dialog, MemoryAXNode::make("AXGroup"), 4 * kPartWidth);
        const auto at = group->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
        const auto size = group->getAs<AXSize>("AXSize").value_or(AXSize{});
        for (std::size_t part = 0; part < 4; ++part) {
            auto slider = group->addChild(MemoryAXNode::make("AXSlider"));
            slider->set("AXValue", 1.0).set("AXFocused", false);
            slider->frame({{at.x + static_cast<double>(part) * kPartWidth, at.y}, {kPartWidth - 2, size.height}});
            if (!takesTyping) continue;
            std::weak_ptr<MemoryAXNode> weakSlider = slider;
            slider->onSet("AXFocused", [weak, weakSlider, part](const AXValue& value) -> AXError {
                auto host = weak.lock();
                auto node = weakSlider.lock();
                if (!host || !node) return AXError::invalidUIElement;
                const bool* on = value.as<bool>();
                if (!on) return AXError::illegalArgument;
                Lock relock(host->mutex);
                if (!*on) {
                    if (host->focus() == node) host->setFocus(nullptr);
                } else if (host->gotoSpec.takesFocus) {
                    // The field takes the keyboard; typing starts afresh in this part.
                    host->setFocus(node);
                    host->entry.typed.clear();
                    host->entry.part = part;
                    host->entry.digits = 0;
                }
                host->refresh();
                return AXError::success;
            });
        }
        return group;
    };
    auto current = field("Current:", false);
    auto fresh = field("New:", true);
    auto& dialog = dialogs.at(id);
    dialog.currentField = current;
    dialog.newField = fresh;
    addButton(dialog, "Cancel", {}, true);
    addButton(dialog, "OK", [weak] {
        if (auto host = weak.lock()) host->confirmGoToPosition();
    }, false);
    refresh();
}

void Host::refreshGoToPosition() {
    auto* dialog = gotoDialog ? findDialog(gotoDialog) : nullptr;
    if (!dialog || !dialog->currentField || !dialog->newField) return;
    auto show = [&](const MemoryAXNode::Ptr& group, const std::vector<int>& numbers) {
        group->set("AXValue", joined(numbers));
        const auto parts = group->children();
        for (std::size_t i = 0; i < parts.size() && i < numbers.size(); ++i)
            parts[i]->set("AXValue", static_cast<double>(numbers[i])).set("AXFocused", focus() == parts[i]);
    };
    show(dialog->currentField, playheadPosition);
    auto shown = entry.shown;
    for (std::size_t i = 0; i < entry.typed.size() && i < shown.size(); ++i)
        if (!entry.typed[i].empty()) shown[i] = std::stoi(entry.typed[i].substr(0, 9));
    show(dialog->newField, shown);
}

bool Host::typeIntoPosition(uint16_t keyCode) {
    auto* dialog = gotoDialog ? findDialog(gotoDialog) : nullptr;
    if (!dialog || !dialog->newField) return false;
    const auto focused = focus();
    const bool inField = focused && focused->parent() == dialog->newField;
    const bool inDialog = focused && isWithin(focused, dialog->node);
    if (auto digit = digitOf(keyCode)) {
        if (!inField) return false;
        // A field that drops keys takes no more digits.
        if (gotoSpec.keepsDigits && entry.digits >= *gotoSpec.keepsDigits) return true;
        if (entry.typed.size() <= entry.part) entry.typed.resize(entry.part + 1);
        entry.typed[entry.part] += *digit;
        ++entry.digits;
        refresh();
        return true;
    }
    if (keyCode == kSpaceKey) {
        if (!inField) return false;
        if (entry.typed.size() <= entry.part) entry.typed.resize(entry.part + 1);
        entry.part = std::min<std::size_t>(entry.part + 1, 3);
        if (entry.typed.size() <= entry.part) entry.typed.resize(entry.part + 1);
        return true;
    }
    if (keyCode == kReturnKey || keyCode == kEnterKey) {
        if (!inDialog) return false;
        confirmGoToPosition();
        return true;
    }
    if (keyCode == kEscapeKey) {
        if (!inDialog) return false;
        closeDialog(gotoDialog);
        return true;
    }
    return false;
}

void Host::confirmGoToPosition() {
    Lock lock(mutex);
    auto* dialog = gotoDialog ? findDialog(gotoDialog) : nullptr;
    if (!dialog || !gotoSpec.closesOnReturn) return;
    std::vector<int> wanted;
    if (auto value = dialog->newField->getAs<std::string>("AXValue")) {
        std::size_t at = 0;
        while (at < value->size()) {
            const auto end = std::min(value->find(' ', at), value->size());
            if (end > at) wanted.push_back(std::stoi(value->substr(at, std::min<std::size_t>(end - at, 9))));
            at = end + 1;
        }
    }
    auto position = gotoSpec.landsAt.value_or(wanted);
    const bool whole = position.size() == 4 && std::ranges::all_of(position, [](int n) { return n >= 1; });
    if (whole) playheadPosition = position;
    dialog->answer = "OK";
    closeDialog(gotoDialog);
    refresh();
}

}  // namespace tavrel::platform::simlogic
