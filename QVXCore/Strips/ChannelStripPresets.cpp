// Saving the selected strip as a channel-strip setting, and putting saved
// settings, patches and plug-in settings on it.

#include "QVXCore/Strips/ChannelStripPresets.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Plugins/InstalledAudioUnits.h"
#include "QVXCore/Plugins/PresetContents.h"
#include "QVXCore/Plugins/PresetLibrary.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Strips/LogicStripReader.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel::ChannelStripPresets {

namespace fs = std::filesystem;

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

const std::vector<std::string> inspectorPath = {"View", "Inspector"};

std::string trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<AXElement> withIdentifier(const AXElement& root, std::string_view identifier) {
    const auto found = collect(root, panelBudget, [&](const AXElement& e) {
        return AXSafe::string(e, "AXIdentifier") == identifier;
    });
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<AXElement> waitForMenu(const AXElement& window) {
    for (int look = 0; look < 12; ++look) {
        pause(0.15);
        if (auto menu = openMenu(window)) return menu;
    }
    return std::nullopt;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (const auto* loaded = std::get_if<Outcome::Loaded>(&outcome.value))
        return out << fmt::format("loaded(track {}, [{}])", loaded->track, fmt::join(loaded->plugins, ", "));
    if (const auto* asking = std::get_if<Outcome::NeedsConfirmation>(&outcome.value))
        return out << fmt::format("needsConfirmation([{}])", fmt::join(asking->plugins, ", "));
    return out << "refused(" << std::get<Outcome::Refused>(outcome.value).sentence << ")";
}

std::ostream& operator<<(std::ostream& out, const SaveOutcome& outcome) {
    if (const auto* saved = std::get_if<SaveOutcome::Saved>(&outcome.value))
        return out << fmt::format("saved({}, [{}])", saved->url.string(), fmt::join(saved->plugins, ", "));
    return out << "refused(" << std::get<SaveOutcome::Refused>(outcome.value).sentence << ")";
}

std::string_view kindWords(LogicPreset::Target target) {
    switch (target) {
        case LogicPreset::Target::track: return "audio tracks";
        case LogicPreset::Target::bus: return "buses";
        case LogicPreset::Target::instrument: return "instrument tracks";
        case LogicPreset::Target::master: return "the master";
        case LogicPreset::Target::output: return "outputs";
    }
    return "";
}

std::string_view kindFolder(LogicPreset::Target target) {
    switch (target) {
        case LogicPreset::Target::track: return "Track";
        case LogicPreset::Target::bus: return "Bus";
        case LogicPreset::Target::instrument: return "Instrument";
        case LogicPreset::Target::master: return "Master";
        case LogicPreset::Target::output: return "Output";
    }
    return "";
}

fs::path folder(LogicPreset::Target target, const std::vector<std::string>& path, const fs::path& root) {
    auto out = root / kindFolder(target);
    for (const auto& entry : path) out /= entry;
    return out;
}

SaveOutcome cancelSavePanel(std::string sentence, const AXElement& panel) {
    if (const auto cancel = withIdentifier(panel, "CancelButton")) cancel->performAction("AXPress");
    pause(0.4);
    return SaveOutcome::refused(std::move(sentence));
}

SaveOutcome save(std::string_view given, const std::vector<std::string>& path, int32_t pid) {
    const std::string name = trimSpacesAndTabs(given);
    if (name.empty() || name.find_first_of("/:") != std::string::npos)
        return SaveOutcome::refused("A setting's name can't be empty or hold / or :.");
    if (!LogicFront::bringForward(pid, 4.0)) return SaveOutcome::refused("Logic could not be brought to the front.");
    const auto reading = LogicStrip::read(pid);
    if (!reading) return SaveOutcome::refused("Select one track or bus in Logic, with the inspector showing.");
    if (!reading->kind) return SaveOutcome::refused("What kind of strip the selected track has could not be told.");

    const auto where = folder(*reading->kind, path, PresetLibrary::Roots::standard().userSettings);
    const auto file = where / (name + ".cst");
    std::error_code error;
    if (fs::exists(file, error))
        return SaveOutcome::refused(fmt::format("\"{}\" is already saved there \u2014 choose another name.", name));
    fs::create_directories(where, error);
    if (error) return SaveOutcome::refused("The folder for it could not be made: " + error.message());

    const auto application = AXSafe::application(pid);
    const auto window = AXSafe::mainWindow(application);
    const auto button = window ? settingButton(*window) : std::nullopt;
    if (!button || FolderExpander::open(*button, pid, false))
        return SaveOutcome::refused("The strip's Setting button could not be clicked.");
    const auto menu = waitForMenu(*window);
    if (!menu) return SaveOutcome::refused("The Setting menu did not open.");
    const auto items = menuItems(*menu, {std::string(saveItemTitle)});
    if (items.empty()) {
        closeMenu(*menu);
        return SaveOutcome::refused("\"Save Channel Strip Setting as\u2026\" is not in the Setting menu.");
    }
    const auto windowsBefore = AXSafe::windows(application);
    AXSafe::perform(items.front(), "AXPress", 0.5f);

    std::optional<AXElement> panel;
    for (int look = 0; look < 15 && !panel; ++look) {
        pause(0.2);
        for (const auto& candidate : AXSafe::windows(application)) {
            if (std::ranges::find(windowsBefore, candidate) != windowsBefore.end()) continue;
            if (withIdentifier(candidate, "saveAsNameTextField")) {
                panel = candidate;
                break;
            }
        }
    }
    if (!panel) return SaveOutcome::refused("Logic's save panel did not open.");

    panel->setAttribute("AXMain", true);
    pressKey(gKey, platform::ModifierFlag::command | platform::ModifierFlag::shift);
    releaseModifiers();
    std::optional<AXElement> field;
    for (int look = 0; look < 10 && !field; ++look) {
        pause(0.2);
        const auto found = collect(*panel, panelBudget, isGoToField);
        if (!found.empty()) field = found.front();
    }
    if (!field) return cancelSavePanel("The save panel's Go to Folder did not open.", *panel);
    field->setAttribute("AXValue", where.string());
    pause(0.3);
    pressKey(returnKey, 0);
    const std::string last = where.filename().string();
    std::string shown;
    for (int look = 0; look < 10; ++look) {
        pause(0.3);
        const auto popup = withIdentifier(*panel, "where popup");
        shown = popup ? AXSafe::string(*popup, "AXValue").value_or("") : "";
        if (shown == last) break;
    }
    if (shown != last)
        return cancelSavePanel(fmt::format("The save panel did not go to {} (it shows {}).", last,
                                           shown.empty() ? std::string("nothing") : shown),
                               *panel);

    const auto nameField = withIdentifier(*panel, "saveAsNameTextField");
    if (!nameField) return cancelSavePanel("The save panel's name field was not found.", *panel);
    nameField->setAttribute("AXValue", name);
    pause(0.2);
    const auto readBack = AXSafe::string(*nameField, "AXValue").value_or("");
    if (readBack != name && readBack != name + ".cst")
        return cancelSavePanel(fmt::format("The name field reads \"{}\", not \"{}\".", readBack, name), *panel);
    const auto ok = withIdentifier(*panel, "OKButton");
    if (!ok) return cancelSavePanel("The save panel's Save button was not found.", *panel);
    ok->performAction("AXPress");

    for (int check = 0; check < 20; ++check) {
        if (fs::exists(file, error)) break;
        pause(0.25);
    }
    const auto windowsNow = AXSafe::windows(application);
    if (std::ranges::find(windowsNow, *panel) != windowsNow.end())
        return cancelSavePanel("Logic's save panel is still open \u2014 nothing was saved.", *panel);
    const auto bytes = Files::read(file);
    if (!bytes || bytes->empty()) return SaveOutcome::refused(fmt::format("Logic did not write {}.", file.filename().string()));

    const auto index = PresetContents::identifierIndex(PresetContents::settingsFolders());
    const auto installed = InstalledAudioUnits::scan(InstalledAudioUnits::folders());
    std::vector<std::string> names;
    for (auto& plugin : PresetContents::plugins(*bytes, index, &installed)) names.push_back(std::move(plugin.name));
    return SaveOutcome::saved(file, std::move(names));
}

namespace {

Outcome applyPluginPreset(const LogicPreset& preset, int32_t pid) {
    if (!preset.plugin) return Outcome::refused("Which plug-in " + preset.name + " is for is not known.");
    if (!preset.forAnyStrip)
        return Outcome::refused(preset.name +
                                " is an instrument's setting \u2014 instruments are not put in from here yet.");
    if (!LogicFront::bringForward(pid, 4.0)) return Outcome::refused("Logic could not be brought to the front.");
    const auto first = LogicStrip::read(pid);
    if (!first) return Outcome::refused("Select one track or bus in Logic, with the inspector showing.");
    const auto change = LogicMixer::insertPluginWithSetting(preset.plugin->name, preset.plugin->manufacturer,
                                                            preset.name, preset.folders, pid);
    if (!change.isDone()) return Outcome::refused(change.sentence);
    const auto after = LogicStrip::read(pid);
    return Outcome::loaded(first->track, after ? after->plugins : std::vector<std::string>{});
}

Outcome applyChannelStrip(const LogicPreset& preset, int32_t pid, bool confirmed) {
    if (!LogicFront::bringForward(pid, 4.0)) return Outcome::refused("Logic could not be brought to the front.");
    if (const auto reading = LogicStrip::read(pid); reading && reading->kind && !preset.forAnyStrip &&
                                                    *reading->kind != preset.target)
        return Outcome::refused(fmt::format("{} is for {}; the selected track is one of the {}.", preset.name,
                                            kindWords(preset.target), kindWords(*reading->kind)));
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return Outcome::refused("Logic's track list was not found.");
    const auto selection = TrackSelection::selectedNumbers(*header);
    if (selection.empty()) return Outcome::refused("Select a track or bus in Logic first.");
    if (selection.size() > 1) return Outcome::refused(fmt::format("Select one track or bus in Logic, not {}.", selection.size()));
    const int track = *selection.begin();
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return Outcome::refused("Logic's window was not found.");

    const std::string notFound =
        "The selected track's channel strip was not found in the inspector (it shows it beside the output's).";
    bool opened = false;
    auto button = settingButton(*window);
    if (!button) {
        if (!LogicMenu::press(inspectorPath, pid).wasPressed())
            return Outcome::refused("View \u203A Inspector could not be chosen.");
        for (int look = 0; look < 10 && !button; ++look) {
            pause(0.2);
            button = settingButton(*window);
        }
        if (!button) {
            (void)LogicMenu::press(inspectorPath, pid);
            return Outcome::refused(notFound);
        }
        opened = true;
    }
    // An inspector opened here is shut again before any answer.
    const auto answer = [&](Outcome outcome) {
        if (opened) (void)LogicMenu::press(inspectorPath, pid);
        return outcome;
    };
    const auto buttonFrame = AXSafe::frame(*button);
    if (!buttonFrame) return answer(Outcome::refused(notFound));
    const auto readNames = [&] { return LogicStrip::pluginNames(LogicStrip::controls(*window, *buttonFrame)); };
    const auto before = readNames();
    if (!before.empty() && !confirmed) return answer(Outcome::needsConfirmation(before));

    const auto undoBefore = LogicMenu::undoTitle(pid);
    if (FolderExpander::open(*button, pid, false))
        return answer(Outcome::refused("The Setting button could not be clicked (something else was at its place)."));
    const auto menu = waitForMenu(*window);
    if (!menu) return answer(Outcome::refused("The Setting menu did not open."));
    std::vector<std::string> path = preset.folders;
    path.push_back(preset.name);
    const auto items = menuItems(*menu, path);
    if (items.empty()) {
        closeMenu(*menu);
        return answer(Outcome::refused(fmt::format(
            "{} is not in this channel strip's Setting menu \u2014 it is for {}, and Logic offers a strip only its "
            "own kind's settings.",
            preset.name, kindWords(preset.target))));
    }
    if (items.size() > 1) {
        closeMenu(*menu);
        return answer(
            Outcome::refused(fmt::format("{} is in the Setting menu {} times, so it was not chosen.", preset.name, items.size())));
    }
    AXSafe::perform(items.front(), "AXPress", 0.5f);

    auto undoAfter = LogicMenu::undoTitle(pid);
    for (int k = 0; k < 20 && undoAfter == undoBefore; ++k) {
        pause(0.15);
        undoAfter = LogicMenu::undoTitle(pid);
    }
    if (openMenu(*window)) closeMenu(*menu);

    const auto refusal = [&] {
        return Outcome::refused(fmt::format("Logic did not take the setting (Edit \u203A Undo reads \"{}\").",
                                            undoAfter.value_or("nothing")));
    };
    if (undoAfter != settingUndoTitle) return answer(refusal());
    // With the same title before, only a strip that now reads otherwise
    // shows that this press was taken.
    const bool unproven = undoBefore == undoAfter;
    auto shown = LogicStrip::waitForPlugins(preset.slotNames, before, pid);
    if (!shown && !preset.slotNames.empty())
        return answer(Outcome::refused(fmt::format("Logic took the setting, but the strip does not show its plug-ins ({}).",
                                                   fmt::join(preset.plugins, ", "))));
    if (!shown) shown = readNames();
    if (unproven && *shown == before) return answer(refusal());
    return answer(Outcome::loaded(track, *shown));
}

}  // namespace

Outcome apply(const LogicPreset& preset, int32_t pid, bool confirmed) {
    switch (preset.kind) {
        case LogicPreset::Kind::patch: return LogicStrip::loadLibraryPatch(preset, pid, confirmed);
        case LogicPreset::Kind::pluginPreset: return applyPluginPreset(preset, pid);
        case LogicPreset::Kind::channelStrip: return applyChannelStrip(preset, pid, confirmed);
    }
    return Outcome::refused("Nothing was changed.");
}

}  // namespace tavrel::ChannelStripPresets
