#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/ProTools/ProToolsMixSource.h"
#include "QVXCore/Support/Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Finds where a Pro Tools session's mix goes, for bouncing it: the source
// that worked last time for the session, else the Output Path selectors of
// Pro Tools' windows (the most common destination taken as the main
// output), else the source pop-up of Pro Tools' own Bounce Mix dialog.
// Nothing here throws: what cannot be read gives fewer candidates.
namespace ProToolsRouting {

// One Output Path selector as read.
struct Route {
    std::string name;                    // the path, without its channel format
    std::optional<std::string> reaches;  // where it leads, when shown after " -> "
    bool operator==(const Route&) const = default;
};

// Candidate sources, best first and without repeats, with a note of where
// they came from (findings joined with "; "; empty when nothing was found).
struct Reading {
    std::vector<ProToolsMixSource> sources;
    std::string note;
    bool operator==(const Reading&) const = default;
};

// The user-defaults key of the remembered sources: session file path →
// [type, name].
inline constexpr std::string_view rememberedKey = "proToolsMainOutputBySession";

// The application's own defaults on disk, read and written directly: check
// mode, which diverts the shared settings store, does not divert these.
SettingsStore& standardDefaults();

// The candidates for the session at `sessionPath` (when known), reading the
// windows of the Pro Tools with `pid` (when given, and only when this process
// is trusted for accessibility); `allowDialog` lets it open the Bounce Mix
// dialog when nothing else gave a source. Blocks for its waits: a hidden
// Pro Tools is shown for up to about 3 s, the dialog waited for up to 6 s.
Reading read(const std::optional<std::string>& sessionPath, std::optional<int32_t> pid, bool allowDialog,
             SettingsStore& defaults = standardDefaults());

// The source remembered for the session file, if any. Keyed by the session
// file's path: two sessions may share a name.
std::optional<ProToolsMixSource> lastUsed(std::string_view sessionPath, SettingsStore& defaults);
// Records the source that worked for the session file. A remembered value
// that cannot be read is replaced as a whole.
void remembered(const ProToolsMixSource& source, std::string_view sessionPath, SettingsStore& defaults);

// The routes of every Output Path selector in the application's windows.
std::vector<Route> routes(int32_t pid);
// A selector's text ("Kick (Mono) -> Out 1-2"), read from its last line.
std::optional<Route> parseRoute(std::string_view text);
// The main destination (the one most routes lead to, the first among
// equals) as physical output, output and bus, then the paths leading there.
std::vector<ProToolsMixSource> mixSources(const std::vector<Route>& routes);
// Opens File › Bounce Mix…, reads its source pop-up and cancels the dialog;
// the pop-up's text, or none.
std::optional<std::string> bounceMixSource(int32_t pid);
// The dialog's source text as bus, output and physical output.
std::vector<ProToolsMixSource> sourcesFromText(std::string_view text);

// Asks the workspace to hide the application and waits, up to the limit,
// until it reports hidden or is gone; whether it did.
bool hide(const platform::RunningApplication& application, double limitSeconds);

}  // namespace ProToolsRouting
}  // namespace tavrel
