#pragma once

// The inside of the simulated inspector and Library (SimulatedInspector.h):
// their state on the host, and the hooks the host's view, menus and event
// handling call.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/SimulatedInspector.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform::simlogic {

// A control of a plug-in window as it stands (newest windows first).
struct PluginControlState {
    std::string plugin, label;
    int index = 0;
    SimulatedInspector::ControlState state;
};

struct InspectorState {
    SimulatedInspector::Spec spec;
    bool shown = false;
    bool libraryShown = false;
    std::vector<SimulatedInspector::MenuPlugin> plugins;
    std::vector<std::string> recent;
    std::vector<SimulatedInspector::StripSetting> settings;
    std::vector<SimulatedInspector::Patch> patches;
    std::string outputName = "Stereo Out";
    std::vector<std::string> outputInserts;
    std::map<std::string, std::string> inputs;  // by track name

    int shownTrack = 0;  // the track whose strip shows (0: none)
    bool following = false;  // the strip is on its way to the selected track
    std::vector<std::string> libraryPath;  // entries clicked, column by column

    int inspectorToggles = 0, libraryToggles = 0;
    int settingMenus = 0, pluginMenus = 0;
    std::vector<int> pluginWindows;  // dialog ids, newest first
    std::vector<std::string> saved;
    int savePanel = 0;
    int viewMenus = 0;
    std::vector<std::shared_ptr<PluginControlState>> controlStates;

    // The view, rebuilt only when what it shows changes, so elements a driver
    // holds stay valid.
    std::string shownSignature, librarySignature;
    MemoryAXNode::Ptr group, browser;
    struct StripNodes {
        MemoryAXNode::Ptr setting;
        std::vector<MemoryAXNode::Ptr> emptySlots;
        bool output = false;
    };
    std::vector<StripNodes> strips;
    std::map<MemoryAXNode*, std::vector<std::string>> libraryEntries;  // entry node → its path
    std::optional<MemoryAXNode*> pressed;  // the node a mouse press went down on
};

// The host's state, made on first use. Call with the lock held.
InspectorState& inspectorState(Host& host);
const InspectorState* inspectorState(const Host& host);

// Hooks of the host (each with the lock held).
void placeInspector(const Host& host, Geometry& g);
void refreshInspector(Host& host, const Geometry& g);
void addInspectorMenus(Host& host);
// Puts the plug-ins on the track's strip (or the output's), after the
// change delay; `staged` lets a two-stage Logic show the first one first.
void changeStrip(Host& host, bool output, std::vector<std::string> plugins, bool staged);
// The View pop-up and Controls view of a plug-in window (LogicPluginWindow.cpp).
void addPluginViews(Host& host, int dialogId, const SimulatedInspector::MenuPlugin& plugin);
// The Library browser (LogicLibrary.cpp).
void refreshLibrary(Host& host, const Geometry& g);
void clickLibraryEntry(Host& host, const std::vector<std::string>& path);

// What a mouse event over the inspector or the Library does, to run after
// the lock is let go; empty when the event is not theirs.
std::function<void()> inspectorClick(Host& host, const InputEvent& event, const Geometry& g);
// Draws an open plug-in window: title bar, header of small controls, the
// plug-in's face; false when the window is not a plug-in's.
bool renderPluginWindow(const Host& host, int id, WindowImage& image);

}  // namespace tavrel::platform::simlogic
