#pragma once

// The simulated Logic's inspector and Library, for tests of the channel-strip
// drivers.
//
// Logic's View menu (Inspector, Library) shows once a test uses this handle.
// View › Inspector shows, right of the tracks area (the window grows by its
// width), the selected track's channel strip and its output's side by side.
// Each strip is a column: an "AXButton" whose help begins "Setting button",
// the input slot ("AXButton" described "Input 1", or "Bus N" on an aux
// track, help "Input slot"; an instrument track has an "Instrument slot"
// instead; the output strip has none), its plug-ins as "AXGroup" rows
// described by the name the row shows, each holding a "bypass" check box, an
// "open" button and a "list" button, then one empty slot ("AXButton"
// described "audio plug-in", help "Audio Effect slot") while a slot is free,
// a send and an output slot, and the strip's name as an "AXStaticText" at the
// bottom. The track's plug-ins are the track's inserts (the mixer shows the
// same); the output's are its own.
//
// A click on an empty slot opens the plug-in menu under the window: "Recent",
// Logic's own plug-ins by category, and "Audio Units" › maker › name, every
// plug-in with its channel-format submenu. A pick inserts the plug-in in that
// slot and opens its window: a dialog window titled with its name holding a
// "close" button and the settings pop-up (its settings, in folders as
// submenus; a pick shows in the pop-up's value). A click on a Setting button
// opens the Setting menu: "Reset Channel Strip", "Save Channel Strip Setting
// as…", then the saved settings of the strip's kind by folder. A pick puts
// the setting's plug-ins on the strip, with the undo step "Change Channel
// Strip Setting". The save item opens Logic's save panel as a dialog window
// ("saveAsNameTextField", "where popup", "Search", "CancelButton",
// "OKButton"); Command-Shift-G gives it the Go to Folder sheet, whose path
// field takes the folder and Return goes there. Save hands the file's path
// and the strip's plug-ins to the spec's writer, which writes the file as
// Logic would, then the panel closes.
//
// View › Library shows, right of the inspector, an "AXBrowser" described
// "Library" of columns of "AXStaticText" entries: "User Patches" beside the
// factory categories, then the folders and patches of the entry clicked in
// the column before. A click on a patch puts its plug-ins on the strip.
//
// A plug-in window also carries the View pop-up (an "AXPopUpButton"
// described "view", help "View pop-up menu", titled with the view shown) whose
// menu offers the plug-in's views. In "Controls" the window holds a scroll
// area of rows: an "AXStaticText" label ending in ":" with, on its right,
// sliders ("AXValue", "AXMinValue", "AXMaxValue", "AXValueDescription" from
// the control's display, "AXIncrement"/"AXDecrement", a settable value),
// pop-ups whose menus open as their children, and check boxes. Knobs of a
// control: a display that runs the other way, coarse or dead increments,
// writes that snap, land late or not at all, values that cannot be read,
// late menus, no maximum; each control can sit off its place in the row.
//
// Knobs (Spec): a lagging inspector (it shows the previous track's strip for
// a while after the selection moves), slow menus, changes that show late or
// in two stages, windows that never open, truncated names.

#include "Platform/System/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

class SimulatedInspector {
public:
    // One plug-in of Logic's plug-in menu; Logic's own have no maker and sit
    // under their category.
    struct MenuPlugin {
        std::string name;
        std::optional<std::string> maker{};
        std::string category = "EQ";
        std::vector<std::string> formats{"Mono", "Stereo"};
        // Its settings in the window's pop-up: folders (outermost first) and name.
        std::vector<std::pair<std::vector<std::string>, std::string>> settings{};

        // One control of the window's Controls view.
        struct Control {
            enum class Kind { slider, popUp, checkBox };
            Kind kind = Kind::slider;
            // A slider's raw value and range (no maximum: "AXMaxValue" is
            // missing), a check box's value.
            double value = 0;
            double min = 0;
            std::optional<double> max = 100;
            double hiddenMax = 1e12;  // the top a slider without "AXMaxValue" stops at
            // A slider's "AXValueDescription" at a value; unset: it has none.
            std::function<std::string(double)> display{};
            double increment = 1;   // what "AXIncrement"/"AXDecrement" move; 0: nothing
            bool writable = true;   // "AXValue" can be set
            double snap = 0;        // written values land on multiples of this
            bool readable = true;   // false: "AXValue" cannot be read
            Seconds late{0};        // a change shows this much later
            // A pop-up's items and the one it shows; its menu opens this much late.
            std::vector<std::string> items{};
            std::string chosen{};
            Seconds menuDelay{0};
            bool switches = true;  // a check box's press changes it
            double dx = 0, dy = 0;  // off its place in the row, in points
            bool wraps = false;     // a slider moved past one end comes round at the other
            // A pop-up pick of the key shows the value instead (a control that reads wrong).
            std::map<std::string, std::string> landsOn{};
            // A pop-up pick shows, then goes back to what it was this much later; 0: it stays.
            Seconds revertsAfter{0};
        };
        struct ControlRow {
            std::string label;  // with its colon, as shown
            std::vector<Control> controls{};
        };
        std::vector<ControlRow> controls{};
        // The View pop-up's items; empty: the window has no View pop-up.
        std::vector<std::string> views{"Editor", "Controls"};
        std::string view = "Editor";  // what a new window shows
        Seconds viewDelay{0};         // a view chosen shows this much later
    };
    // A control of the newest window of a plug-in, as it stands.
    struct ControlState {
        double value = 0;
        std::string chosen;
        int moves = 0;    // value changes that landed
        int presses = 0;  // presses of a check box or pop-up
    };
    // A saved channel-strip setting in the Setting menu of strips of its kind.
    struct StripSetting {
        std::vector<std::string> folders;
        std::string name;
        std::vector<std::string> plugins;
        std::string kindFolder = "Track";  // "Track", "Bus", "Instrument", "Output"
    };
    // A user patch of the Library.
    struct Patch {
        std::vector<std::string> folders;
        std::string name;
        std::vector<std::string> plugins;
    };
    // Writes a saved setting as Logic would: the file's path and the strip's
    // plug-ins; whether it wrote it.
    using Writer = std::function<bool(const std::string& path, const std::vector<std::string>& plugins)>;

    struct Spec {
        Seconds lag{0};          // the strip follows the selection this much later
        Seconds menuDelay{0};    // plug-in and Setting menus show this much after the click
        Seconds changeDelay{0};  // an insert, setting or patch shows on the strip this much later
        bool twoStages = false;  // settings and patches show their first plug-in first, then all
        bool showsStrips = true;   // false: the inspector never shows the strips
        bool opensWindows = true;  // an insert opens the plug-in's window
        bool openButtons = true;   // rows carry their "open" button
        int slotCount = 8;
        std::map<std::string, std::string> shownNames{};       // plug-in name → what its row shows
        std::map<std::string, std::string> shownTrackNames{};  // track name → what the strip's name reads
        std::optional<std::string> alsoInserts{};  // another plug-in that comes with every insert
        bool takesSettings = true;                 // false: a Setting menu pick changes nothing
        std::optional<std::string> windowShows{};  // a settings pick shows this instead
        Seconds windowValueDelay{0};               // the pick shows in the pop-up this much later
        std::string saveFolder = "/";              // where the save panel starts
        Writer writer{};
        // Whether the save panel shows a name set without ".cst" with it.
        bool showsExtension = false;
        // Factory categories of the Library's first column, beside "User Patches".
        std::vector<std::string> factoryCategories{"Bass", "Drums", "Guitar"};
    };

    SimulatedInspector() = default;

    void setSpec(Spec spec);
    Spec spec() const;
    // Shows or hides the inspector at once (View › Inspector toggles it).
    void show(bool shown);
    bool shown() const;
    void showLibrary(bool shown);
    bool libraryShown() const;

    // Logic's plug-in menu; a few of Logic's own and two makers' unless set.
    void setMenuPlugins(std::vector<MenuPlugin> plugins);
    void setRecent(std::vector<std::string> names);
    void addSetting(StripSetting setting);
    void addPatch(Patch patch);
    // The output strip beside the track's ("Stereo Out", no plug-ins).
    void setOutput(std::string name, std::vector<std::string> inserts);
    std::vector<std::string> outputInserts() const;
    // What the track's input slot reads ("Bus 3" makes it a bus).
    void setInput(const std::string& trackName, std::string input);

    // Presses of View › Inspector and View › Library.
    int inspectorToggles() const;
    int libraryToggles() const;
    // Titles of the open plug-in windows, newest first.
    std::vector<std::string> pluginWindows() const;
    // Files the writer was handed.
    std::vector<std::string> savedSettings() const;
    int settingMenuOpenings() const;
    int pluginMenuOpenings() const;
    // The open save panel's node is among Logic's windows.
    bool savePanelOpen() const;
    // A control of the newest window of the plug-in, by its row's label and
    // its place in the row.
    std::optional<ControlState> control(const std::string& plugin, const std::string& label, int index = 0) const;
    // Openings of plug-in windows' View menus.
    int viewMenuOpenings() const;

private:
    friend class SimulatedLogic;
    explicit SimulatedInspector(std::weak_ptr<simlogic::Host> host) : host_(std::move(host)) {}
    std::weak_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
