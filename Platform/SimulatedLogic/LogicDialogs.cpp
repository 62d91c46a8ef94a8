// Logic's dialogs: sheets and dialog windows with their controls, the save
// panel with its Go to Folder sheet and Replace alert, and the bounce window.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicTitles.h"

#include <algorithm>
#include <filesystem>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kDialogWidth = 480;
constexpr double kMargin = 20;
constexpr double kRowHeight = 28;
constexpr double kControlHeight = 22;
constexpr double kGap = 8;
constexpr double kButtonWidth = 90;
constexpr double kSheetTop = 22;  // under the window's title bar

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

bool isDefaultTitle(const std::string& title) {
    for (std::string_view t : {"Save", "OK", "Go", "Replace", "Continue"})
        if (title == t) return true;
    return false;
}

std::string lastComponent(const std::string& folder) {
    const auto name = std::filesystem::path(folder).filename().string();
    return name.empty() ? folder : name;
}

MemoryAXNode::Ptr childMenu(const MemoryAXNode::Ptr& node) {
    for (const auto& child : node->children())
        if (child->role() == "AXMenu") return child;
    return nullptr;
}

// Closes a pop-up's open menu: "AXMenuClosed", then the menu goes.
void closeMenu(const MemoryAXNode::Ptr& button) {
    if (auto menu = childMenu(button)) {
        menu->post("AXMenuClosed");
        menu->destroy();
    }
}

}  // namespace

DialogRecord* Host::findDialog(int id) {
    auto it = dialogs.find(id);
    return it == dialogs.end() ? nullptr : &it->second;
}

int Host::openDialog(SimulatedLogic::DialogSpec spec, int parentDialog) {
    using Kind = SimulatedLogic::DialogSpec::Kind;
    const int id = nextId++;
    DialogRecord dialog;
    dialog.id = id;
    dialog.isSheet = spec.kind == Kind::sheet;
    dialog.parentDialog = parentDialog;

    auto node = make(dialog.isSheet ? "AXSheet" : "AXWindow");
    if (!dialog.isSheet)
        node->set("AXSubrole", spec.subrole.value_or(spec.kind == Kind::floating ? "AXFloatingWindow" : "AXDialog"));
    else if (spec.subrole)
        node->set("AXSubrole", *spec.subrole);
    if (!spec.title.empty()) node->set("AXTitle", translatedTitle(spec.title, language));
    if (spec.description) node->set("AXDescription", *spec.description);
    node->set("AXModal", spec.modal);
    std::weak_ptr<Host> weak = weak_from_this();
    // A dialog window raised comes in front, with Logic's other windows.
    node->onAction("AXRaise", [weak, id]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        Lock lock(host->mutex);
        if (host->findWindow(id)) host->toFront(id);
        return AXError::success;
    });
    node->onAction("AXCancel", [weak, id]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        Lock lock(host->mutex);
        auto* d = host->findDialog(id);
        if (!d) return AXError::invalidUIElement;
        if (d->spec.cancelCloses) host->closeDialog(id);
        return AXError::success;
    });
    dialog.node = node;

    // Sheets hang from the top of their window (or dialog); dialog windows
    // stand beside the project window, clear of its tracks.
    MemoryAXNode::Ptr holder;
    if (dialog.isSheet) {
        if (auto* parent = findDialog(parentDialog))
            holder = parent->node;
        else if (auto* main = mainWindow())
            holder = main->node;
        else
            holder = window;
        const auto at = holder->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
        const auto size = holder->getAs<AXSize>("AXSize").value_or(AXSize{kDialogWidth, 0});
        dialog.origin = {at.x + std::max(0.0, (size.width - kDialogWidth) / 2), at.y + kSheetTop};
    } else {
        const auto beside = geometry().window;
        const auto count = std::ranges::count_if(windowStack, [](const WindowRecord& r) { return !r.document; });
        dialog.origin = {beside.maxX() + 40, beside.minY() + 80 + 30 * static_cast<double>(count)};
    }
    dialog.rowX = dialog.origin.x + kMargin;
    const auto texts = spec.texts;
    dialog.spec = std::move(spec);
    auto& record = dialogs.emplace(id, std::move(dialog)).first->second;
    for (const auto& text : texts) addText(record, text);
    layoutDialog(record);

    if (record.isSheet) {
        holder->addChild(node);
    } else {
        WindowRecord entry;
        entry.id = id;
        entry.node = node;
        entry.document = false;
        windowStack.insert(windowStack.begin(), std::move(entry));
    }
    refresh();
    node->post(record.isSheet ? "AXSheetCreated" : "AXWindowCreated");
    return id;
}

void Host::layoutDialog(DialogRecord& dialog) {
    const double buttonsY = dialog.origin.y + kMargin + dialog.rows * kRowHeight + 12;
    const double right = dialog.origin.x + kDialogWidth - kMargin;
    const auto n = static_cast<double>(dialog.buttons.size());
    double x = right - n * kButtonWidth - std::max(0.0, n - 1) * kGap;
    for (const auto& button : dialog.buttons) {
        button->frame({{x, buttonsY}, {kButtonWidth, kControlHeight}});
        x += kButtonWidth + kGap;
    }
    dialog.node->frame({dialog.origin, {kDialogWidth, buttonsY + kControlHeight + kMargin - dialog.origin.y}});
}

MemoryAXNode::Ptr Host::place(DialogRecord& dialog, MemoryAXNode::Ptr control, double width) {
    if (dialog.rows == 0) dialog.rows = 1;
    const double y = dialog.origin.y + kMargin + (dialog.rows - 1) * kRowHeight;
    control->frame({{dialog.rowX, y}, {width, kControlHeight}});
    dialog.rowX += width + kGap;
    dialog.node->addChild(control);
    layoutDialog(dialog);
    return control;
}

void Host::newRow(DialogRecord& dialog) {
    ++dialog.rows;
    dialog.rowX = dialog.origin.x + kMargin;
    layoutDialog(dialog);
}

MemoryAXNode::Ptr Host::addText(DialogRecord& dialog, std::string text) {
    newRow(dialog);
    auto node = make("AXStaticText");
    const auto shown = translatedTitle(text, language);
    node->set("AXValue", shown);
    return place(dialog, node, std::max(60.0, 7.0 * static_cast<double>(shown.size())));
}

MemoryAXNode::Ptr Host::addButton(DialogRecord& dialog, std::string title, std::function<void()> onPress,
                                  bool closes) {
    auto node = make("AXButton");
    node->set("AXTitle", translatedTitle(title, language)).set("AXEnabled", true);
    std::weak_ptr<Host> weak = weak_from_this();
    const int id = dialog.id;
    node->onAction("AXPress", [weak, id, title, onPress = std::move(onPress), closes]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        return host->pressButton(id, title, onPress, closes);
    });
    if (title == "Cancel") dialog.node->set("AXCancelButton", node->element());
    if (!dialog.defaultButton && isDefaultTitle(title)) {
        dialog.defaultButton = node;
        dialog.node->set("AXDefaultButton", node->element());
    }
    dialog.buttons.push_back(node);
    dialog.node->addChild(node);
    layoutDialog(dialog);
    return node;
}

AXError Host::pressButton(int id, const std::string& title, const std::function<void()>& onPress, bool closes) {
    Seconds delay{0};
    bool late = false;
    {
        Lock lock(mutex);
        auto* dialog = findDialog(id);
        if (!dialog) return AXError::invalidUIElement;
        dialog->presses.push_back(title);
        if (closes) dialog->answer = title;
        delay = dialog->spec.closeDelay;
        late = dialog->spec.answersLate;
    }
    if (onPress) onPress();
    if (!closes) return AXError::success;
    if (delay.count() > 0) {
        std::weak_ptr<Host> weak = weak_from_this();
        after(delay, [weak, id] {
            if (auto host = weak.lock()) {
                Lock lock(host->mutex);
                host->closeDialog(id);
            }
        });
    } else {
        Lock lock(mutex);
        closeDialog(id);
    }
    return late ? AXError::cannotComplete : AXError::success;
}

MemoryAXNode::Ptr Host::addCheckBox(DialogRecord& dialog, std::string title, bool checked) {
    auto node = make("AXCheckBox");
    node->set("AXTitle", translatedTitle(title, language)).set("AXValue", checked ? 1 : 0).set("AXEnabled", true);
    std::weak_ptr<MemoryAXNode> weakNode = node;
    std::weak_ptr<Host> weak = weak_from_this();
    node->onAction("AXPress", [weak, weakNode, id = dialog.id, title]() -> AXError {
        auto host = weak.lock();
        auto box = weakNode.lock();
        if (!host || !box) return AXError::invalidUIElement;
        Lock lock(host->mutex);
        if (!host->takePress(id, *box, title)) return AXError::success;
        box->set("AXValue", box->getAs<double>("AXValue").value_or(0) != 0 ? 0 : 1);
        return AXError::success;
    });
    return place(dialog, node, 140);
}

MemoryAXNode::Ptr Host::addPopUp(DialogRecord& dialog, std::vector<std::string> items, std::string selected,
                                 std::string title) {
    auto node = make("AXPopUpButton");
    if (!title.empty()) node->set("AXTitle", translatedTitle(title, language));
    node->set("AXValue", std::move(selected)).set("AXEnabled", true);
    std::weak_ptr<MemoryAXNode> weakNode = node;
    std::weak_ptr<Host> weak = weak_from_this();
    node->onAction("AXPress", [weak, weakNode, items = std::move(items), id = dialog.id, title]() -> AXError {
        auto host = weak.lock();
        auto button = weakNode.lock();
        if (!host || !button) return AXError::invalidUIElement;
        MemoryAXNode::Ptr menu;
        {
            Lock lock(host->mutex);
            if (childMenu(button)) return AXError::success;
            if (!host->takePress(id, *button, !title.empty() ? title : items.empty() ? std::string() : items.front())) return AXError::success;
            menu = button->addChild(make("AXMenu"));
            std::weak_ptr<MemoryAXNode> weakMenu = menu;
            const auto at = button->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
            double y = at.y + kControlHeight;
            for (const auto& title : items) {
                auto item = menu->addChild(make("AXMenuItem"));
                item->set("AXTitle", title).set("AXEnabled", true).frame({{at.x, y}, {160, 20}});
                y += 20;
                item->onAction("AXPress", [weak, weakNode, title]() -> AXError {
                    auto h = weak.lock();
                    auto b = weakNode.lock();
                    if (!h || !b) return AXError::invalidUIElement;
                    Lock relock(h->mutex);
                    b->set("AXValue", title);
                    closeMenu(b);
                    return AXError::success;
                });
            }
            menu->onAction("AXCancel", [weakNode]() -> AXError {
                if (auto b = weakNode.lock()) closeMenu(b);
                return AXError::success;
            });
            host->refresh();
        }
        menu->post("AXMenuOpened");
        return AXError::success;
    });
    node->onAction("AXCancel", [weakNode]() -> AXError {
        if (auto b = weakNode.lock()) closeMenu(b);
        return AXError::success;
    });
    return place(dialog, node, 160);
}

MemoryAXNode::Ptr Host::addTextField(DialogRecord& dialog, const SimulatedDialog::TextField& field) {
    auto node = make("AXTextField");
    node->set("AXValue", field.value).set("AXEnabled", true);
    if (field.identifier) node->set("AXIdentifier", *field.identifier);
    if (field.subrole) node->set("AXSubrole", *field.subrole);
    if (field.description) node->set("AXDescription", *field.description);
    node->settable("AXValue", field.settable);
    return place(dialog, node, 200);
}

std::vector<MemoryAXNode::Ptr> Host::addSteppers(DialogRecord& dialog, double value, std::vector<double> steps,
                                                 double min, double max) {
    struct Shared {
        double value = 0;
        std::vector<std::weak_ptr<MemoryAXNode>> nodes;
    };
    auto shared = std::make_shared<Shared>();
    shared->value = value;
    std::weak_ptr<Host> weak = weak_from_this();
    std::vector<MemoryAXNode::Ptr> out;
    for (const double step : steps) {
        auto node = make("AXIncrementor");
        node->set("AXValue", value).set("AXEnabled", true);
        auto move = [weak, shared, step, min, max](double direction) {
            return [weak, shared, step, min, max, direction]() -> AXError {
                auto host = weak.lock();
                if (!host) return AXError::invalidUIElement;
                Lock lock(host->mutex);
                const double next = shared->value + direction * step;
                // A step that would leave the range does nothing.
                if (next < min || next > max) return AXError::success;
                shared->value = next;
                for (const auto& n : shared->nodes)
                    if (auto live = n.lock()) live->set("AXValue", next);
                return AXError::success;
            };
        };
        node->onAction("AXIncrement", move(+1)).onAction("AXDecrement", move(-1));
        shared->nodes.push_back(node);
        out.push_back(place(dialog, node, 16));
    }
    return out;
}

void Host::closeDialog(int id) {
    auto* dialog = findDialog(id);
    if (!dialog) return;
    // Sheets on the dialog go first.
    std::vector<int> sheets;
    for (const auto& [other, record] : dialogs)
        if (record.parentDialog == id) sheets.push_back(other);
    for (int sheet : sheets) closeDialog(sheet);
    dialog = findDialog(id);
    if (!dialog) return;
    if (auto* parent = findDialog(dialog->parentDialog); parent && parent->goToFolder == id) parent->goToFolder = 0;
    auto node = dialog->node;
    node->post("AXUIElementDestroyed");
    node->destroy();
    std::erase_if(windowStack, [&](const WindowRecord& r) { return r.id == id; });
    auto entry = dialogs.extract(id);
    closedDialogs.insert(std::move(entry));
    if (id == colourDialog) {
        colourDialog = 0;
        swatchNodes.clear();
        swatchPressed.reset();
    }
    if (id == gotoDialog) gotoDialog = 0;
    refresh();
}

// --- The save panel ------------------------------------------------------------

int Host::openSavePanel(SimulatedLogic::SavePanelSpec spec) {
    if (spec.name.empty()) spec.name = projectName;
    const int id = openDialog({});
    auto& panel = dialogs.at(id);
    panel.savePanel = true;

    addText(panel, "Save As:");
    panel.nameField = addTextField(panel, {spec.name, spec.nameIdentifier, {}, {}, true});
    if (spec.showsExtension) {
        // The panel adds the extension to a name typed without it, a moment later.
        std::weak_ptr<Host> weak = weak_from_this();
        std::weak_ptr<MemoryAXNode> weakField = panel.nameField;
        const std::string suffix = "." + spec.extension;
        panel.nameField->onSet("AXValue", [weak, weakField, suffix](const AXValue&) -> AXError {
            auto host = weak.lock();
            if (!host) return AXError::invalidUIElement;
            host->after(Seconds{0}, [weakField, suffix] {
                auto field = weakField.lock();
                if (!field) return;
                const auto name = field->getAs<std::string>("AXValue").value_or("");
                if (!name.empty() && !name.ends_with(suffix)) field->set("AXValue", name + suffix);
            });
            return AXError::success;
        });
    }
    addText(panel, "Tags:");
    addTextField(panel, {"", "TagsField", {}, {}, true});
    addText(panel, "Where:");
    panel.folderPopUp = addPopUp(panel, {lastComponent(spec.folder)}, lastComponent(spec.folder), {});
    newRow(panel);
    addTextField(panel, {"", "Search", "AXSearchField", "search", true});
    std::weak_ptr<Host> weak = weak_from_this();
    addButton(panel, "New Folder", {}, false);
    addButton(panel, "Cancel", {}, true);
    addButton(panel, "Save", [weak, id] {
        if (auto host = weak.lock()) host->finishSave(id, false);
    }, false);
    panel.panel = std::move(spec);
    refresh();
    return id;
}

void Host::finishSave(int id, bool replacing) {
    std::function<void(const std::string&)> onSave;
    std::string path;
    {
        Lock lock(mutex);
        auto* panel = findDialog(id);
        if (!panel || !panel->savePanel) return;
        const auto& spec = panel->panel;
        const std::string suffix = "." + spec.extension;
        auto name = panel->nameField->getAs<std::string>("AXValue").value_or("");
        if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        if (name.empty()) return;  // Save does nothing without a name
        path = (std::filesystem::path(spec.folder) / (name + suffix)).string();
        std::error_code ec;
        if (!replacing && std::filesystem::exists(path, ec)) {
            SimulatedLogic::DialogSpec ask;
            ask.texts = {"\u201C" + name + suffix + "\u201D already exists. Do you want to replace it?"};
            const int alert = openDialog(ask, id);
            auto& record = dialogs.at(alert);
            std::weak_ptr<Host> weak = weak_from_this();
            addButton(record, "Cancel", {}, true);
            addButton(record, "Replace", [weak, id] {
                if (auto host = weak.lock()) host->finishSave(id, true);
            }, true);
            refresh();
            return;
        }
        // Logic writes the project package where the folder is real.
        if (std::filesystem::is_directory(spec.folder, ec)) std::filesystem::create_directories(path, ec);
        auto& project = projectRecord();
        project.documentText = "file://" + path + "/";
        project.title = name + " - Tracks";
        projectName = name;
        edited = false;
        keepSaved();
        ++saves;
        panel->answer = "Save";
        onSave = spec.onSave;
        closeDialog(id);
    }
    if (onSave) onSave(path);
}

void Host::openGoToFolder(int panelId) {
    auto* panel = findDialog(panelId);
    if (!panel || !panel->savePanel || panel->goToFolder) return;
    const int id = openDialog({}, panelId);
    auto& sheet = dialogs.at(id);
    addText(sheet, "Go to the folder:");
    sheet.pathField = addTextField(sheet, {"", {}, {}, {}, true});
    std::weak_ptr<Host> weak = weak_from_this();
    // The path field takes the keyboard when focused; Delete then takes
    // back the character before the insertion point (typeIntoGoToFolder).
    std::weak_ptr<MemoryAXNode> weakField = sheet.pathField;
    sheet.pathField->settable("AXSelectedTextRange");
    sheet.pathField->onSet("AXFocused", [weak, weakField](const AXValue& value) -> AXError {
        auto host = weak.lock();
        auto field = weakField.lock();
        if (!host || !field) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        if (*on)
            host->setFocus(field);
        else if (host->focus() == field)
            host->setFocus(nullptr);
        return AXError::success;
    });
    addButton(sheet, "Cancel", {}, true);
    addButton(sheet, "Go", [weak, id] {
        if (auto host = weak.lock()) host->goToFolder(id);
    }, false);
    dialogs.at(panelId).goToFolder = id;
    refresh();
}

bool Host::typeIntoGoToFolder(uint16_t keyCode) {
    constexpr uint16_t kDeleteKey = 51;
    if (keyCode != kDeleteKey) return false;
    const auto field = focus();
    if (!field) return false;
    const bool pathField =
        std::ranges::any_of(dialogs, [&](const auto& entry) { return entry.second.pathField == field; });
    if (!pathField) return false;
    auto text = field->getAs<std::string>("AXValue").value_or("");
    if (text.empty()) return true;
    // Delete takes one character (a whole UTF-8 sequence) before the end.
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    field->set("AXValue", text);
    return true;
}

void Host::goToFolder(int id) {
    Lock lock(mutex);
    auto* sheet = findDialog(id);
    if (!sheet || !sheet->pathField) return;
    auto* panel = findDialog(sheet->parentDialog);
    if (!panel) return;
    auto folder = sheet->pathField->getAs<std::string>("AXValue").value_or("");
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
        panel->panel.folder = folder;
        panel->folderPopUp->set("AXValue", lastComponent(folder));
        sheet->answer = "Go";
        closeDialog(id);
        return;
    }
    if (!sheet->notFoundShown) {
        sheet->notFoundShown = true;
        addText(*sheet, "The folder can\u2019t be found.");
        refresh();
    }
}

// --- The bounce window -----------------------------------------------------------

int Host::openBounce(const SimulatedLogic::BounceSpec& spec) {
    SimulatedLogic::DialogSpec window;
    window.kind = SimulatedLogic::DialogSpec::Kind::dialog;
    window.title = "Bounce";
    window.modal = true;
    const int id = openDialog(window);
    auto& bounce = dialogs.at(id);
    bounce.bounce = true;
    bounce.stopsOnCommandPeriod = spec.stopsOnCommandPeriod;

    // The texts sit inside a group, under a progress bar.
    auto group = bounce.node->addChild(make("AXGroup"));
    const double top = bounce.origin.y + kMargin;
    auto progress = group->addChild(make("AXProgressIndicator"));
    progress->set("AXValue", 0.25).frame({{bounce.origin.x + kMargin, top}, {kDialogWidth - 2 * kMargin, 12}});
    double y = top + 20;
    for (const auto& text : spec.texts) {
        auto line = group->addChild(make("AXStaticText"));
        line->set("AXValue", text).frame({{bounce.origin.x + kMargin, y}, {kDialogWidth - 2 * kMargin, 18}});
        y += kRowHeight;
    }
    group->frame({{bounce.origin.x, top}, {kDialogWidth, y - top}});
    bounce.rows = static_cast<int>(spec.texts.size()) + 1;
    std::weak_ptr<Host> weak = weak_from_this();
    if (spec.stopButton) addButton(bounce, *spec.stopButton, [weak] {
        if (auto host = weak.lock()) {
            Lock lock(host->mutex);
            ++host->bounceStops;
        }
    }, true);
    layoutDialog(bounce);
    refresh();
    return id;
}

bool Host::stopBounceByKey() {
    Lock lock(mutex);
    for (auto& [id, dialog] : dialogs) {
        if (!dialog.bounce || !dialog.stopsOnCommandPeriod) continue;
        dialog.answer = "Command-Period";
        ++bounceStops;
        closeDialog(id);
        return true;
    }
    return false;
}

}  // namespace tavrel::platform::simlogic
