// The simulated inspector: the selected track's strip and its output's,
// their plug-in and Setting menus, plug-in windows and the Setting menu's
// save panel.

#include "Platform/SimulatedLogic/LogicInspector.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kInspectorWidth = 220;
constexpr double kInspectorHeight = 640;
constexpr double kLibraryWidth = 400;
constexpr double kStripWidth = 80;
constexpr double kStripPitch = 100;
constexpr double kRowPitch = 22;
constexpr double kRowHeight = 20;
constexpr double kNameTop = 560;  // the strip's name, below its top
constexpr std::string_view kMenuOwner = "inspector";

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

std::vector<SimulatedInspector::MenuPlugin> defaultPlugins() {
    using P = SimulatedInspector::MenuPlugin;
    return {P{"Channel EQ", {}, "EQ"},        P{"Linear Phase EQ", {}, "EQ"}, P{"Compressor", {}, "Dynamics"},
            P{"Limiter", {}, "Dynamics"},     P{"Pitch Correction", {}, "Pitch"}, P{"ChromaVerb", {}, "Reverb"},
            P{"Comp X", "Acme", "Dynamics"},  P{"Echo", "Acme", "Delay"},     P{"Echo", "Maker", "Delay"}};
}

std::string shownName(const InspectorState& state, const std::string& name) {
    const auto it = state.spec.shownNames.find(name);
    return it == state.spec.shownNames.end() ? name : it->second;
}

// The track whose strip should show: the first selected one.
int wantedTrack(const Host& host) {
    for (int id : host.model.order())
        if (host.model.find(id)->selected) return id;
    return 0;
}

std::string inputOf(const InspectorState& state, const Track& track) {
    if (auto it = state.inputs.find(track.name); it != state.inputs.end()) return it->second;
    return track.kind == TrackKind::aux ? "Bus 1" : "Input 1";
}

std::string kindFolderOf(const InspectorState& state, const Track* track, bool output) {
    if (output) return "Output";
    if (!track) return "Track";
    if (track->kind == TrackKind::instrument || track->kind == TrackKind::midi) return "Instrument";
    return inputOf(state, *track).starts_with("Bus") ? "Bus" : "Track";
}

std::vector<std::string>* insertsOf(Host& host, InspectorState& state, bool output) {
    if (output) return &state.outputInserts;
    auto* track = host.model.find(state.shownTrack);
    return track ? &track->inserts : nullptr;
}

// Runs a change on the host under its lock, if both are still there.
template <class F>
std::function<void()> onHost(const std::weak_ptr<Host>& weak, F change) {
    return [weak, change] {
        auto host = weak.lock();
        if (!host) return;
        Host::Lock lock(host->mutex);
        change(*host);
    };
}

constexpr ScreenSize kPluginWindowSize{480, 320};
constexpr double kTitleBar = 28, kHeaderBottom = 55;

void openPluginWindow(Host& host, const std::string& name) {
    auto& state = inspectorState(host);
    SimulatedLogic::DialogSpec spec;
    spec.kind = SimulatedLogic::DialogSpec::Kind::dialog;
    spec.title = name;
    const int id = host.openDialog(spec);
    auto& dialog = host.dialogs.at(id);
    std::weak_ptr<Host> weak = host.weak_from_this();
    const auto at = dialog.origin;
    // Room for the plug-in's face below the header of small controls.
    dialog.node->frame({at, {kPluginWindowSize.width, kPluginWindowSize.height}});

    auto close = dialog.node->addChild(make("AXButton"));
    close->set("AXDescription", "close").frame({{at.x + 8, at.y + 4}, {14, 14}});
    close->onAction("AXPress", [weak, id]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        Host::Lock lock(h->mutex);
        h->closeDialog(id);
        return AXError::success;
    });

    std::vector<std::pair<std::vector<std::string>, std::string>> settings;
    std::optional<SimulatedInspector::MenuPlugin> known;
    for (const auto& plugin : state.plugins)
        if (plugin.name == name) {
            settings = plugin.settings;
            known = plugin;
        }
    auto popup = dialog.node->addChild(make("AXPopUpButton"));
    popup->set("AXValue", "Default").set("AXDescription", "Settings").frame({{at.x + 40, at.y + 30}, {180, 22}});
    std::weak_ptr<MemoryAXNode> weakPopup = popup;
    const auto closeMenu = [weakPopup] {
        auto p = weakPopup.lock();
        if (!p) return;
        for (const auto& child : p->children())
            if (child->role() == "AXMenu") {
                child->post("AXMenuClosed");
                child->destroy();
            }
    };
    popup->onAction("AXPress", [weak, weakPopup, settings, closeMenu]() -> AXError {
        auto h = weak.lock();
        auto p = weakPopup.lock();
        if (!h || !p) return AXError::invalidUIElement;
        MemoryAXNode::Ptr menu;
        {
            Host::Lock lock(h->mutex);
            for (const auto& child : p->children())
                if (child->role() == "AXMenu") return AXError::success;
            menu = p->addChild(make("AXMenu"));
            menu->onAction("AXCancel", [closeMenu] {
                closeMenu();
                return AXError::success;
            });
            const auto origin = p->getAs<AXPoint>("AXPosition").value_or(AXPoint{});
            double y = origin.y + 22;
            for (const auto& [folders, setting] : settings) {
                auto holder = menu;
                for (const auto& folder : folders) {
                    MemoryAXNode::Ptr sub;
                    for (const auto& item : holder->children())
                        if (item->getAs<std::string>("AXTitle") == folder)
                            for (const auto& inner : item->children())
                                if (inner->role() == "AXMenu") sub = inner;
                    if (!sub) {
                        auto item = holder->addChild(make("AXMenuItem"));
                        item->set("AXTitle", folder).set("AXEnabled", true).frame({{origin.x, y}, {180, 20}});
                        item->onAction("AXPress");
                        y += 20;
                        sub = item->addChild(make("AXMenu"));
                    }
                    holder = sub;
                }
                auto item = holder->addChild(make("AXMenuItem"));
                item->set("AXTitle", setting).set("AXEnabled", true).frame({{origin.x, y}, {180, 20}});
                y += 20;
                const std::string chosen = setting;
                item->onAction("AXPress", [weak, weakPopup, chosen, closeMenu]() -> AXError {
                    auto h2 = weak.lock();
                    if (!h2) return AXError::invalidUIElement;
                    Host::Lock relock(h2->mutex);
                    closeMenu();
                    const auto& s = inspectorState(*h2);
                    const std::string value = s.spec.windowShows.value_or(chosen);
                    auto show = [weakPopup, value] {
                        if (auto pop = weakPopup.lock()) pop->set("AXValue", value);
                    };
                    if (s.spec.windowValueDelay.count() > 0) {
                        // Meanwhile the pop-up reads nothing.
                        if (auto pop = weakPopup.lock()) pop->set("AXValue", "");
                        h2->after(s.spec.windowValueDelay, show);
                    } else {
                        show();
                    }
                    return AXError::success;
                });
            }
            h->refresh();
        }
        menu->post("AXMenuOpened");
        return AXError::success;
    });
    if (known) addPluginViews(host, id, *known);
    state.pluginWindows.insert(state.pluginWindows.begin(), id);
    host.refresh();
}

void insertInto(Host& host, bool output, const std::string& name) {
    std::weak_ptr<Host> weak = host.weak_from_this();
    auto& state = inspectorState(host);
    const int track = state.shownTrack;
    auto apply = onHost(weak, [output, track, name](Host& h) {
        auto& s = inspectorState(h);
        std::vector<std::string>* inserts = nullptr;
        if (output) {
            inserts = &s.outputInserts;
        } else if (auto* t = h.model.find(track)) {
            inserts = &t->inserts;
        }
        if (!inserts) return;
        inserts->push_back(name);
        if (s.spec.alsoInserts) inserts->push_back(*s.spec.alsoInserts);
        h.edited = true;
        if (s.spec.opensWindows) openPluginWindow(h, name);
        h.refresh();
    });
    if (state.spec.changeDelay.count() > 0)
        host.after(state.spec.changeDelay, apply);
    else
        apply();
}

// Adds an entry under its folders, making the folders' submenus on the way.
void addUnder(std::vector<Host::MenuEntry>& entries, const std::vector<std::string>& folders, Host::MenuEntry entry) {
    auto* level = &entries;
    for (const auto& folder : folders) {
        auto it = std::ranges::find_if(*level, [&](const Host::MenuEntry& e) {
            return e.title == folder && !e.submenu.empty();
        });
        if (it == level->end()) {
            level->push_back({folder, {}, {}});
            it = level->end() - 1;
        }
        level = &it->submenu;
    }
    level->push_back(std::move(entry));
}

void showMenu(Host& host, std::vector<Host::MenuEntry> entries, ScreenPoint at) {
    host.closeOpenMenu(std::string(kMenuOwner));
    auto menu = host.makeMenu(entries, at, std::string(kMenuOwner));
    host.window->addChild(menu);
    host.openMenus.push_back({menu, std::string(kMenuOwner)});
    host.refresh();
    menu->post("AXMenuOpened");
}

Host::MenuEntry pluginEntry(const std::weak_ptr<Host>& weak, bool output, const SimulatedInspector::MenuPlugin& plugin) {
    auto insert = [weak, output, name = plugin.name]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        Host::Lock lock(h->mutex);
        insertInto(*h, output, name);
        return AXError::success;
    };
    Host::MenuEntry entry{plugin.name, {}, {}};
    if (plugin.formats.empty()) {
        entry.onPress = insert;
    } else {
        for (const auto& format : plugin.formats) entry.submenu.push_back({format, insert, {}});
    }
    return entry;
}

void openPluginMenu(Host& host, bool output, ScreenPoint at) {
    auto& state = inspectorState(host);
    ++state.pluginMenus;
    std::weak_ptr<Host> weak = host.weak_from_this();
    std::vector<Host::MenuEntry> entries;
    if (!state.recent.empty()) {
        Host::MenuEntry recent{"Recent", {}, {}};
        for (const auto& name : state.recent) {
            SimulatedInspector::MenuPlugin plugin{name};
            for (const auto& known : state.plugins)
                if (known.name == name) plugin = known;
            recent.submenu.push_back(pluginEntry(weak, output, plugin));
        }
        entries.push_back(std::move(recent));
        entries.push_back({"", {}, {}, false});
    }
    for (const auto& plugin : state.plugins)
        if (!plugin.maker) addUnder(entries, {plugin.category}, pluginEntry(weak, output, plugin));
    entries.push_back({"", {}, {}, false});
    std::vector<Host::MenuEntry> units;
    for (const auto& plugin : state.plugins)
        if (plugin.maker) addUnder(units, {*plugin.maker}, pluginEntry(weak, output, plugin));
    if (!units.empty()) entries.push_back({"Audio Units", {}, std::move(units)});
    showMenu(host, std::move(entries), at);
}

void openSavePanel(Host& host, bool output) {
    auto& state = inspectorState(host);
    SimulatedLogic::DialogSpec spec;
    spec.kind = SimulatedLogic::DialogSpec::Kind::dialog;
    spec.title = "Save Channel Strip Setting";
    const int id = host.openDialog(spec);
    auto& panel = host.dialogs.at(id);
    panel.savePanel = true;
    panel.panel.folder = state.spec.saveFolder;
    panel.panel.extension = "cst";
    panel.panel.showsExtension = state.spec.showsExtension;
    state.savePanel = id;

    const auto last = [](const std::string& folder) {
        const auto name = std::filesystem::path(folder).filename().string();
        return name.empty() ? folder : name;
    };
    host.addText(panel, "Save As:");
    panel.nameField = host.addTextField(panel, {"", "saveAsNameTextField", {}, {}, true});
    std::weak_ptr<Host> weak = host.weak_from_this();
    if (state.spec.showsExtension) {
        std::weak_ptr<MemoryAXNode> weakField = panel.nameField;
        panel.nameField->onSet("AXValue", [weak, weakField](const AXValue&) -> AXError {
            auto h = weak.lock();
            if (!h) return AXError::invalidUIElement;
            h->after(Seconds{0}, [weakField] {
                auto field = weakField.lock();
                if (!field) return;
                const auto name = field->getAs<std::string>("AXValue").value_or("");
                if (!name.empty() && !name.ends_with(".cst")) field->set("AXValue", name + ".cst");
            });
            return AXError::success;
        });
    }
    host.addText(panel, "Where:");
    panel.folderPopUp = host.addPopUp(panel, {last(state.spec.saveFolder)}, last(state.spec.saveFolder), {});
    panel.folderPopUp->set("AXIdentifier", "where popup");
    host.newRow(panel);
    host.addTextField(panel, {"", "Search", "AXSearchField", "search", true});
    host.addButton(panel, "Cancel", {}, true)->set("AXIdentifier", "CancelButton");
    host.addButton(panel, "Save", onHost(weak, [id, output](Host& h) {
        auto* d = h.findDialog(id);
        if (!d) return;
        auto name = d->nameField->getAs<std::string>("AXValue").value_or("");
        if (name.ends_with(".cst")) name.resize(name.size() - 4);
        if (name.empty()) return;  // Save does nothing without a name
        const auto path = (std::filesystem::path(d->panel.folder) / (name + ".cst")).string();
        auto& s = inspectorState(h);
        const auto* inserts = insertsOf(h, s, output);
        const auto plugins = inserts ? *inserts : std::vector<std::string>{};
        if (s.spec.writer && s.spec.writer(path, plugins)) s.saved.push_back(path);
        d->answer = "Save";
        h.closeDialog(id);
    }), false)->set("AXIdentifier", "OKButton");
    host.refresh();
}

void chooseSetting(Host& host, bool output, const SimulatedInspector::StripSetting& setting) {
    auto& state = inspectorState(host);
    if (!state.spec.takesSettings) return;
    auto* inserts = insertsOf(host, state, output);
    if (!inserts) return;
    const auto before = *inserts;
    const int track = state.shownTrack;
    std::weak_ptr<Host> weak = host.weak_from_this();
    auto restore = [weak, output, track](std::vector<std::string> list) {
        return [weak, output, track, list] {
            auto h = weak.lock();
            if (!h) return;
            auto& s = inspectorState(*h);
            if (output)
                s.outputInserts = list;
            else if (auto* t = h->model.find(track))
                t->inserts = list;
        };
    };
    host.model.pushUndo({LogicModel::pluginAction, restore(before), restore(setting.plugins)});
    changeStrip(host, output, setting.plugins, true);
    host.refresh();
}

void openSettingMenu(Host& host, bool output, ScreenPoint at) {
    auto& state = inspectorState(host);
    ++state.settingMenus;
    std::weak_ptr<Host> weak = host.weak_from_this();
    const auto* track = host.model.find(state.shownTrack);
    const auto kind = kindFolderOf(state, track, output);
    std::vector<Host::MenuEntry> entries;
    entries.push_back({"Reset Channel Strip", [] { return AXError::success; }, {}});
    entries.push_back({"Save Channel Strip Setting as\u2026", [weak, output]() -> AXError {
                           auto h = weak.lock();
                           if (!h) return AXError::invalidUIElement;
                           Host::Lock lock(h->mutex);
                           openSavePanel(*h, output);
                           return AXError::success;
                       },
                       {}});
    entries.push_back({"", {}, {}, false});
    for (const auto& setting : state.settings) {
        if (setting.kindFolder != kind) continue;
        addUnder(entries, setting.folders, {setting.name, [weak, output, setting]() -> AXError {
                                                auto h = weak.lock();
                                                if (!h) return AXError::invalidUIElement;
                                                Host::Lock lock(h->mutex);
                                                chooseSetting(*h, output, setting);
                                                return AXError::success;
                                            },
                                            {}});
    }
    showMenu(host, std::move(entries), at);
}

// Builds one strip's column.
InspectorState::StripNodes buildStrip(Host& host, const MemoryAXNode::Ptr& parent, ScreenRect column,
                                      const std::string& name, const std::vector<std::string>& inserts,
                                      std::optional<std::string> input, bool instrument, bool output) {
    auto& state = inspectorState(host);
    InspectorState::StripNodes nodes;
    nodes.output = output;
    auto strip = parent->addChild(make("AXGroup"));
    strip->frame(column);
    const double x = column.minX(), top = column.minY(), width = column.size.width;

    nodes.setting = strip->addChild(make("AXButton"));
    nodes.setting->set("AXDescription", "Setting")
        .set("AXHelp", "Setting button: opens the channel strip's settings")
        .frame({{x, top + 10}, {width, 18}});
    double y = top + 36;
    if (input || instrument) {
        auto slot = strip->addChild(make("AXButton"));
        if (instrument)
            slot->set("AXDescription", "Sampler").set("AXHelp", "Instrument slot: choose an instrument");
        else
            slot->set("AXDescription", *input).set("AXHelp", "Input slot: choose the input");
        slot->frame({{x, y}, {width, kRowHeight}});
    }
    y = top + 62;
    const int slots = std::max(0, state.spec.slotCount);
    for (std::size_t k = 0; k < inserts.size() && static_cast<int>(k) < slots; ++k) {
        auto row = strip->addChild(make("AXGroup"));
        row->set("AXDescription", shownName(state, inserts[k])).frame({{x, y}, {width, kRowHeight}});
        auto bypass = row->addChild(make("AXCheckBox"));
        bypass->set("AXDescription", "bypass").set("AXValue", 0).frame({{x, y + 3}, {14, 14}});
        if (state.spec.openButtons) {
            auto open = row->addChild(make("AXButton"));
            open->set("AXDescription", "open").frame({{x + 16, y}, {width - 32, kRowHeight}});
            std::weak_ptr<Host> weak = host.weak_from_this();
            const std::string plugin = inserts[k];
            open->onAction("AXPress", [weak, plugin]() -> AXError {
                auto h = weak.lock();
                if (!h) return AXError::invalidUIElement;
                Host::Lock lock(h->mutex);
                openPluginWindow(*h, plugin);
                return AXError::success;
            });
        }
        auto list = row->addChild(make("AXButton"));
        list->set("AXDescription", "list").frame({{x + width - 16, y}, {16, kRowHeight}});
        y += kRowPitch;
    }
    if (static_cast<int>(inserts.size()) < slots) {
        auto empty = strip->addChild(make("AXButton"));
        empty->set("AXDescription", "audio plug-in")
            .set("AXHelp", "Audio Effect slot: click to choose a plug-in")
            .frame({{x, y}, {width, kRowHeight}});
        nodes.emptySlots.push_back(empty);
    }
    y = top + 62 + slots * kRowPitch + 10;
    auto send = strip->addChild(make("AXButton"));
    send->set("AXDescription", "Send").set("AXHelp", "Send slot: add a send").frame({{x, y}, {width, kRowHeight}});
    auto out = strip->addChild(make("AXButton"));
    out->set("AXDescription", output ? "Output 1-2" : "Stereo Out")
        .set("AXHelp", "Output slot: choose the output")
        .frame({{x, y + kRowPitch}, {width, kRowHeight}});
    auto label = strip->addChild(make("AXStaticText"));
    label->set("AXValue", name).frame({{x, top + kNameTop}, {width, 18}});
    return nodes;
}

}  // namespace

// Puts the plug-ins on a strip, at once or late, in one or two stages.
void changeStrip(Host& host, bool output, std::vector<std::string> plugins, bool staged) {
    auto& state = inspectorState(host);
    std::weak_ptr<Host> weak = host.weak_from_this();
    const int track = state.shownTrack;
    auto put = [weak, output, track](std::vector<std::string> list) {
        return onHost(weak, [output, track, list](Host& h) {
            auto& s = inspectorState(h);
            std::vector<std::string>* inserts = nullptr;
            if (output) {
                inserts = &s.outputInserts;
            } else if (auto* t = h.model.find(track)) {
                inserts = &t->inserts;
            }
            if (!inserts) return;
            *inserts = list;
            h.edited = true;
            h.refresh();
        });
    };
    const auto delay = state.spec.changeDelay;
    if (staged && state.spec.twoStages && plugins.size() > 1) {
        const Seconds step = delay.count() > 0 ? delay : Seconds{0.3};
        host.after(step, put({plugins.front()}));
        host.after(step * 2, put(plugins));
    } else if (delay.count() > 0) {
        host.after(delay, put(std::move(plugins)));
    } else {
        put(std::move(plugins))();
    }
}

InspectorState& inspectorState(Host& host) {
    if (!host.strips) {
        host.strips = std::make_shared<InspectorState>();
        host.strips->plugins = defaultPlugins();
        addInspectorMenus(host);
    }
    return *host.strips;
}

const InspectorState* inspectorState(const Host& host) { return host.strips.get(); }

void placeInspector(const Host& host, Geometry& g) {
    const auto* state = inspectorState(host);
    if (!state || (!state->shown && !state->libraryShown)) return;
    const double top = g.controlBar.maxY();
    double right = g.window.maxX();
    if (state->shown) {
        g.inspector = ScreenRect{{right, top}, {kInspectorWidth, kInspectorHeight}};
        right += kInspectorWidth;
    }
    if (state->libraryShown) {
        g.library = ScreenRect{{right, top}, {kLibraryWidth, kInspectorHeight}};
        right += kLibraryWidth;
    }
    g.window.size.width = right - g.window.minX();
    g.window.size.height = std::max(g.window.size.height, top + kInspectorHeight + 10 - g.window.minY());
}

void refreshInspector(Host& host, const Geometry& g) {
    if (!host.strips) return;
    auto& state = *host.strips;

    // The strip follows the selection, late when it lags.
    const int wanted = wantedTrack(host);
    if (host.model.find(state.shownTrack) == nullptr) state.shownTrack = 0;
    if (wanted != state.shownTrack) {
        if (state.spec.lag.count() <= 0 || state.shownTrack == 0) {
            state.shownTrack = wanted;
        } else if (!state.following) {
            state.following = true;
            host.after(state.spec.lag, onHost(host.weak_from_this(), [](Host& h) {
                auto& s = inspectorState(h);
                s.following = false;
                s.shownTrack = wantedTrack(h);
                h.refresh();
            }));
        }
    }

    const auto* track = host.model.find(state.shownTrack);
    std::string signature;
    if (g.inspector && state.spec.showsStrips && track) {
        const auto shownTrackName = state.spec.shownTrackNames.contains(track->name)
                                        ? state.spec.shownTrackNames.at(track->name)
                                        : track->name;
        signature = fmt::format("{},{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", g.inspector->minX(), g.inspector->minY(), track->id,
                                shownTrackName, fmt::join(track->inserts, ";"), inputOf(state, *track),
                                static_cast<int>(track->kind), fmt::join(state.outputInserts, ";"), state.outputName,
                                state.spec.slotCount, state.spec.openButtons);
        for (const auto& [from, to] : state.spec.shownNames) signature += "|" + from + "=" + to;
    } else if (g.inspector) {
        signature = fmt::format("empty {},{}", g.inspector->minX(), g.inspector->minY());
    }
    if (signature != state.shownSignature || !state.group || !state.group->isValid()) {
        if (state.group) state.group->destroy();
        state.group = nullptr;
        state.strips.clear();
        state.shownSignature = signature;
        if (g.inspector) {
            state.group = host.window->addChild(make("AXGroup"));
            state.group->set("AXDescription", "Inspector").frame(*g.inspector);
            if (state.spec.showsStrips && track) {
                const auto shownTrackName = state.spec.shownTrackNames.contains(track->name)
                                                ? state.spec.shownTrackNames.at(track->name)
                                                : track->name;
                const bool instrument = track->kind == TrackKind::instrument || track->kind == TrackKind::midi;
                const ScreenRect left{{g.inspector->minX() + 10, g.inspector->minY() + 10}, {kStripWidth, kInspectorHeight - 20}};
                ScreenRect right = left;
                right.origin.x += kStripPitch;
                state.strips.push_back(buildStrip(host, state.group, left, shownTrackName, track->inserts,
                                                  instrument ? std::nullopt : std::optional(inputOf(state, *track)),
                                                  instrument, false));
                state.strips.push_back(
                    buildStrip(host, state.group, right, state.outputName, state.outputInserts, std::nullopt, false, true));
            }
        }
    }
    refreshLibrary(host, g);
}

void addInspectorMenus(Host& host) {
    // Logic's View menu shows once a test uses the inspector or the Library.
    if (!host.strips || !host.menus) return;
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.menus->addItem({"View"}, "Inspector", [weak]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        Host::Lock lock(h->mutex);
        auto& state = inspectorState(*h);
        ++state.inspectorToggles;
        state.shown = !state.shown;
        h->refresh();
        return AXError::success;
    });
    host.menus->addItem({"View"}, "Library", [weak]() -> AXError {
        auto h = weak.lock();
        if (!h) return AXError::invalidUIElement;
        Host::Lock lock(h->mutex);
        auto& state = inspectorState(*h);
        ++state.libraryToggles;
        state.libraryShown = !state.libraryShown;
        h->refresh();
        return AXError::success;
    });
}

std::function<void()> inspectorClick(Host& host, const InputEvent& event, const Geometry& g) {
    if (!host.strips) return {};
    if (event.type != InputEventType::leftMouseDown && event.type != InputEventType::leftMouseUp) return {};
    const bool inInspector = g.inspector && g.inspector->contains(event.location);
    const bool inLibrary = g.library && g.library->contains(event.location);
    if (!inInspector && !inLibrary) return {};
    auto& state = *host.strips;
    const auto root = inInspector ? state.group : state.browser;
    const auto hit = root ? clippedHit(root, event.location) : nullptr;
    if (event.type == InputEventType::leftMouseDown) {
        state.pressed = hit.get();
        return [] {};
    }
    const auto pressed = std::exchange(state.pressed, std::nullopt);
    if (!hit || pressed != hit.get()) return [] {};
    std::weak_ptr<Host> weak = host.weak_from_this();
    for (const auto& strip : state.strips) {
        const bool output = strip.output;
        const auto at = event.location;
        if (strip.setting == hit)
            return [weak, output, at, delay = state.spec.menuDelay] {
                auto h = weak.lock();
                if (!h) return;
                auto open = onHost(weak, [output, at](Host& host2) { openSettingMenu(host2, output, at); });
                if (delay.count() > 0)
                    h->after(delay, open);
                else
                    open();
            };
        if (std::ranges::find(strip.emptySlots, hit) != strip.emptySlots.end())
            return [weak, output, at, delay = state.spec.menuDelay] {
                auto h = weak.lock();
                if (!h) return;
                auto open = onHost(weak, [output, at](Host& host2) { openPluginMenu(host2, output, at); });
                if (delay.count() > 0)
                    h->after(delay, open);
                else
                    open();
            };
    }
    if (auto entry = state.libraryEntries.find(hit.get()); entry != state.libraryEntries.end()) {
        const auto path = entry->second;
        return onHost(weak, [path](Host& h) { clickLibraryEntry(h, path); });
    }
    return [] {};
}

bool renderPluginWindow(const Host& host, int id, WindowImage& image) {
    const auto* state = inspectorState(host);
    if (!state || std::ranges::find(state->pluginWindows, id) == state->pluginWindows.end()) return false;
    const auto found = host.dialogs.find(id);
    if (found == host.dialogs.end()) return false;
    const auto* dialog = &found->second;
    const auto paint = [&image](ScreenRect rect, uint32_t rgb) {
        image.fill(rect, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    };
    const auto frame = image.frame;
    const double left = frame.minX(), top = frame.minY(), width = frame.size.width;
    // Logic's title bar and header strip, its controls a shade lighter.
    paint({{left, top}, {width, kTitleBar}}, 0x3A3A3A);
    paint({{left, top + kTitleBar}, {width, kHeaderBottom - kTitleBar}}, 0x2A2A2A);
    for (const auto& child : dialog->node->children()) {
        const auto at = child->getAs<AXPoint>("AXPosition");
        const auto size = child->getAs<AXSize>("AXSize");
        if (at && size) paint({*at, *size}, 0x5A5A5A);
    }
    // The plug-in's own face: a panel in the plug-in's colour with rows of knobs.
    const auto title = dialog->node->getAs<std::string>("AXTitle").value_or("");
    const auto hue = static_cast<uint32_t>(std::hash<std::string>{}(title));
    const uint32_t panel = 0x203040 + (hue & 0x3F3F3F);
    const ScreenRect face{{left, top + kHeaderBottom}, {width, frame.maxY() - top - kHeaderBottom}};
    paint(face, panel);
    for (double y = face.minY() + 12; y + 24 <= face.maxY(); y += 36)
        for (double x = face.minX() + 12; x + 24 <= face.maxX(); x += 36) paint({{x, y}, {24, 24}}, 0xE0E0E0);
    return true;
}

}  // namespace tavrel::platform::simlogic
