#include "Sources/HarrowdeskDiagnostics/Shell/AppAction.h"

#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace tavrel::app {

namespace {

using G = AppActionGroup;

bool always(const ActionContext&) { return true; }
// Work of a model that is not built yet: offered as disabled, does nothing.
bool notYet(const ActionContext&) { return false; }
void nothing(const ActionContext&) {}

AppAction make(std::string id, std::string title, std::string detail, G group, std::optional<ActionKey> key,
               std::uint8_t modifiers, bool asksFirst, std::function<bool(const ActionContext&)> enabled,
               std::function<void(const ActionContext&)> run) {
    return {std::move(id),  std::move(title), std::move(detail),  group, key, modifiers, asksFirst,
            std::move(enabled), std::move(run)};
}

std::vector<int> tickableRows(const ScanViewModel& scanner) {
    std::vector<int> numbers;
    for (const auto& row : scanner->rows) numbers.push_back(row.id());
    return numbers;
}

bool anyNewName(const ScanViewModel& scanner) {
    std::vector<RenamePlanner::Row> rows;
    for (const auto& row : scanner->rows)
        rows.emplace_back(row.id(), row.track.name, row.suggestion.suggestedName);
    return !RenamePlanner::plan(rows, scanner->edits, scanner->included).empty();
}

std::vector<AppAction> makeCatalogue() {
    const auto cmd = command, opt = option, sh = shift, ctl = control;
    using K = ActionKey;
    std::vector<AppAction> list;
    list.push_back(make("scan", "Scan",
                        "Read what is open — in the DAW you used last, Logic, Live or Pro Tools: tracks, names, kinds, "
                        "tempo and key.",
                        G::session, K::of('r'), cmd, false,
                        [](const ActionContext& c) { return !c.scanner->isScanning; },
                        [](const ActionContext& c) { c.scanner.scanWhatIsOpen(std::nullopt); }));
    list.push_back(make("open_project", "Open Project…", "Choose a project from the library.", G::session, K::of('o'),
                        cmd, false, always, [](const ActionContext& c) { showPage(c.scanner, AppScreen::library); }));
    list.push_back(make("open_elsewhere", "Open Project From Elsewhere…", "Pick a project file anywhere on the Mac.",
                        G::session, K::of('o'), cmd | sh, false, always, nothing));
    list.push_back(make("select_all_renames", "Tick Every Track",
                        "Tick every track tidy would change, the unsure ones too.", G::session, K::of('a'), cmd | opt,
                        false, hasReadSession, [](const ActionContext& c) {
                            auto rows = tickableRows(c.scanner);
                            c.scanner.update([&](ScanViewModel::State& s) {
                                s.included.insert(rows.begin(), rows.end());
                                s.toggleAnchor.reset();
                            });
                        }));
    list.push_back(make("select_confident_renames", "Tick Sure Tracks",
                        "Tick only the tracks Tavrel is sure of, and the ones you named.", G::session, K::of('s'),
                        cmd | opt, false, hasReadSession, nothing));
    list.push_back(make("select_no_renames", "Untick Every Track", "Leave every track as it is.", G::session,
                        K::of('n'), cmd | opt, false, hasReadSession, [](const ActionContext& c) {
                            c.scanner.update([](ScanViewModel::State& s) {
                                s.included.clear();
                                s.toggleAnchor.reset();
                            });
                        }));
    list.push_back(make("orvi_name_tracks", "Name Unsure Tracks with ORVI",
                        "ORVI decides what each track Tavrel is unsure of is — from its name, regions and sound — and "
                        "the names follow the naming style. Sure ones come ticked, the rest to check.",
                        G::session, K::of('l'), cmd | opt, false, notYet, nothing));
    list.push_back(make("tidy", "Tidy…",
                        "Do what the session page shows to the ticked tracks — new names, colours by kind, buses or "
                        "folders, MIDI bounced if chosen — saved first, each change read back. Shows every change "
                        "first.",
                        G::session, K::returnKey(), cmd, true,
                        [](const ActionContext& c) {
                            const auto plan = c.scanner.tidyPlan();
                            return c.scanner.canChangeSession() && !plan.isEmpty() && !plan.problem;
                        },
                        [](const ActionContext& c) {
                            // Outside Logic and the demo every change is shown first.
                            auto& scanner = c.scanner;
                            if (!scanner->isDemo && scanner->sessionDAW != DAWKind::logic)
                                scanner.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
                            else
                                scanner.applyTidy();
                        }));
    list.push_back(make("copy_names", "Copy New Names", "Copy the ticked new names as text.", G::session, K::of('c'),
                        cmd | sh, false, [](const ActionContext& c) { return anyNewName(c.scanner); },
                        [](const ActionContext& c) { c.scanner.copyNewNames(); }));
    list.push_back(make("put_colours_back", "Put Colours Back",
                        "Give the tracks their colours from before the last colouring.", G::tidy, K::of('l'),
                        cmd | opt | sh, false,
                        [](const ActionContext& c) {
                            return !c.scanner->lastColourChanges.empty() && !c.scanner->isPuttingColoursBack;
                        },
                        [](const ActionContext& c) { c.scanner.putColoursBack(); }));
    list.push_back(make("delete_empty_tracks", "Delete Empty Tracks…",
                        "Find the tracks with nothing on them. Shows the list to tick first.", G::tidy, K::deleteKey(),
                        cmd | sh, true, [](const ActionContext& c) { return c.scanner.canFindEmptyTracks(); },
                        [](const ActionContext& c) { c.scanner.findEmptyTracks(); }));
    list.push_back(make("remove_missing_plugins", "Remove Missing Plug-ins…",
                        "Find the plug-ins this project uses that are not installed, on which track, and take them "
                        "out. Shows the list first; a report after.",
                        G::tidy, K::of('m'), cmd | sh, true, notYet, nothing));
    list.push_back(make("bounce_midi", "Bounce in Place…", "Bounce the instrument tracks to audio. Shows which first.",
                        G::tidy, K::of('b'), cmd | sh, true, notYet, nothing));
    list.push_back(make("export", "Export…", "Open auto export: stems and a master of this session.", G::export_,
                        K::of('e'), cmd | sh, false, always,
                        [](const ActionContext& c) { showPage(c.scanner, AppScreen::export_); }));
    list.push_back(make("export_now", "Export Now", "Start the export as it is set up on the auto export page.",
                        G::export_, K::of('e'), cmd | ctl, false, notYet, nothing));
    list.push_back(make("export_several", "Export Several Projects…", "Export stems from several projects in a row.",
                        G::export_, K::of('e'), cmd | opt | sh, false, notYet, nothing));
    list.push_back(make("print_now", "Print Now", "Print in Logic now, as chosen under the session's print.",
                        G::export_, K::of('p'), cmd | ctl, false, notYet, nothing));
    list.push_back(make("preview_stems", "Preview Stems…", "Listen to exported stems together, with solo and mute.",
                        G::export_, K::of('e'), cmd | opt, false, always, nothing));
    list.push_back(make("clean_up", "Clean Up…", "Open clean up: phrases, breaths and space in recorded audio.",
                        G::cleanup, K::of('k'), cmd | sh, false, always,
                        [](const ActionContext& c) { showPage(c.scanner, AppScreen::cleanup); }));
    list.push_back(make("cleanup_listen", "Listen for Clean Up",
                        "Find the phrases, breaths and space in every ticked stem. Changes nothing in the session.",
                        G::cleanup, K::of('k'), cmd | opt, false, notYet, nothing));
    list.push_back(make("cleanup_clean", "Clean…",
                        "Clean the ticked stems as set up on the clean up page. In the session it shows every file "
                        "first.",
                        G::cleanup, K::of('k'), cmd | ctl, true, notYet, nothing));
    list.push_back(make("sounds_reindex", "Re-read the Sound Library",
                        "Look through the sound folders again for new sounds.", G::sounds, K::of('r'), cmd | opt,
                        false, notYet, nothing));
    list.push_back(make("send_to_dovetone", "Send Sound to Dovetone",
                        "Load the chosen sound into Dovetone as its grain source. Dovetone must be open.", G::sounds,
                        K::of('d'), cmd | sh, false, notYet, nothing));
    list.push_back(make("go_settings", "Go to Settings", "Show settings.", G::go, K::of(','), cmd, false, always,
                        [](const ActionContext& c) { showPage(c.scanner, AppScreen::settings); }));
    list.push_back(make("toggle_inspector", "Show or Hide Inspector", "Show or hide the panel on the right.", G::go,
                        K::of('i'), cmd | opt, false, always,
                        [](const ActionContext& c) { c.scanner.setShowInspector(!c.scanner->showInspector); }));
    return list;
}

struct GoRow {
    PageGroup group;
    const char* id;
    const char* name;
};
constexpr std::array<GoRow, 8> goGroups{{{PageGroup::prep, "go_prep", "Prep"},
                                         {PageGroup::session, "go_session", "Session"},
                                         {PageGroup::export_, "go_export", "Export"},
                                         {PageGroup::listen, "go_listen", "Listen"},
                                         {PageGroup::deliveries, "go_deliveries", "Deliveries"},
                                         {PageGroup::projects, "go_projects", "Projects"},
                                         {PageGroup::backup, "go_backup", "Backup"},
                                         {PageGroup::library, "go_library", "Library"}}};

struct GoPage {
    AppScreen screen;
    const char* id;
    const char* name;
};
constexpr std::array<GoPage, 6> goPages{{{AppScreen::cleanup, "go_cleanup", "Clean Up"},
                                         {AppScreen::sounds, "go_sounds", "Sounds"},
                                         {AppScreen::presets, "go_presets", "Presets"},
                                         {AppScreen::plugins, "go_plugins", "Plug-ins"},
                                         {AppScreen::products, "go_products", "Products"},
                                         {AppScreen::naming, "go_naming", "Naming"}}};

std::mutex availableMutex;
std::unique_ptr<std::vector<AppAction>>& availableList() {
    static std::unique_ptr<std::vector<AppAction>> list;
    return list;
}

}  // namespace

std::string_view rawValue(AppActionGroup group) {
    constexpr std::array<std::string_view, 6> raws{"session", "tidy", "export", "cleanup", "sounds", "go"};
    return raws[static_cast<std::size_t>(group)];
}

std::optional<AppActionGroup> appActionGroupFromRawValue(std::string_view raw) {
    for (auto group : {G::session, G::tidy, G::export_, G::cleanup, G::sounds, G::go})
        if (rawValue(group) == raw) return group;
    return std::nullopt;
}

const std::vector<AppAction>& AppAction::catalogue() {
    static const std::vector<AppAction> list = makeCatalogue();
    return list;
}

AppAction AppAction::goAction(std::size_t index, PageGroup group, std::string id, std::string name) {
    AppAction action;
    action.id = std::move(id);
    action.title = "Go to " + name;
    action.detail = "Show " + Text::lowercased(name) + ".";
    action.group = G::go;
    action.key = ActionKey::of(static_cast<char>('1' + index));
    action.modifiers = command;
    action.enabled = always;
    action.run = [group](const ActionContext& c) { showPageGroup(c.scanner, group); };
    return action;
}

std::vector<AppAction> AppAction::goActions() {
    std::vector<AppAction> list;
    for (const auto& row : goGroups)
        if (!PageSwitch::partsFor(row.group).empty())
            list.push_back(goAction(list.size(), row.group, row.id, row.name));
    for (const auto& row : goPages) {
        if (!Edition::current().shows(row.screen)) continue;
        AppAction action;
        action.id = row.id;
        action.title = std::string("Go to ") + row.name;
        action.detail = "Show the " + Text::lowercased(row.name) + " page.";
        action.group = G::go;
        action.modifiers = command;
        action.enabled = always;
        action.run = [screen = row.screen](const ActionContext& c) { showPage(c.scanner, screen); };
        list.push_back(std::move(action));
    }
    return list;
}

bool AppAction::isPageJump(std::string_view id) {
    return std::ranges::any_of(goPages, [id](const GoPage& row) { return row.id == id; });
}

const std::vector<AppAction>& AppAction::available() {
    std::lock_guard lock(availableMutex);
    auto& list = availableList();
    if (!list) {
        list = std::make_unique<std::vector<AppAction>>(catalogue());
        for (auto& action : goActions()) list->push_back(std::move(action));
    }
    return *list;
}

std::vector<const AppAction*> AppAction::offered() {
    std::vector<const AppAction*> kept;
    const auto edition = Edition::current();
    for (const auto& action : available())
        if (edition.offers(action.group, action.id)) kept.push_back(&action);
    return kept;
}

const AppAction* AppAction::find(std::string_view id) {
    for (const auto& action : available())
        if (action.id == id) return &action;
    return nullptr;
}

void AppAction::resetForTests() {
    std::lock_guard lock(availableMutex);
    // The old list stays alive: menus made from it may still point into it.
    static std::vector<std::unique_ptr<std::vector<AppAction>>> retired;
    if (availableList()) retired.push_back(std::move(availableList()));
}

std::optional<std::string> AppAction::shortcutText(const AppAction& action) {
    if (!action.key) return std::nullopt;
    std::string text;
    if (action.modifiers & control) text += "⌃";
    if (action.modifiers & option) text += "⌥";
    if (action.modifiers & shift) text += "⇧";
    if (action.modifiers & command) text += "⌘";
    switch (action.key->kind) {
    case ActionKey::Kind::returnKey: text += "↩"; break;
    case ActionKey::Kind::deleteKey: text += "⌫"; break;
    case ActionKey::Kind::character: text += Text::uppercased(std::string(1, action.key->character)); break;
    }
    return text;
}

const std::map<std::string, std::vector<std::string>>& AppAction::needs() {
    static const std::map<std::string, std::vector<std::string>> table{{"cleanup_clean", {"cleanup_listen"}},
                                                                       {"export_now", {"export"}}};
    return table;
}

void showPage(ScanViewModel& scanner, AppScreen screen) { scanner.setScreen(screen); }

void showPageGroup(ScanViewModel& scanner, PageGroup group) {
    if (auto screen = PageSwitch::screenForGroup(group)) showPage(scanner, *screen);
}

bool hasReadSession(const ActionContext& context) { return context.scanner->scan.has_value(); }

}  // namespace tavrel::app
