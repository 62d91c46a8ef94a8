#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/ProTools/PTSLClient.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class ProTools;

// A project open in a DAW.
struct OpenProject {
    DAWKind daw = DAWKind::logic;
    std::string name;
    std::optional<std::filesystem::path> url;  // none for a Logic project never saved
    std::optional<bool> edited;                // unsaved changes; none when not known
    bool front = false;                        // the DAW's front document

    bool operator==(const OpenProject&) const = default;

    // rawValue(daw) + ":" + the standardised path of url, or the name
    // without a url.
    std::string id() const;
};

namespace OpenProjects {

// The first running application (in the workspace's order) whose bundle
// identifier names the DAW: Live by the prefix "com.ableton.live", Logic
// and Pro Tools by equality. An application without one never matches.
std::optional<platform::RunningApplication> runningApplication(DAWKind kind);

// The projects open in Logic, read from its windows' documents in window
// order: each saved project once, with its unsaved-changes state, the main
// window's project in front; an untitled main window as a project without
// a file. Blocks while it reads.
std::vector<OpenProject> logicProjects(int32_t pid);

// The set a title of Live's windows shows: "<set>[*] [<project folder>] -
// Ableton Live <edition>"; a star after the set's name marks unsaved
// changes. None for a window of Live that shows no set (its settings, a
// dialog).
struct LiveTitle {
    std::string name;
    bool edited = false;
    bool operator==(const LiveTitle&) const = default;
};
std::optional<LiveTitle> liveTitle(std::string_view title);

// The sets Live's log says it loaded since it last started, in the order
// loaded, each once (its latest load counts); empty when the log has no
// start line.
std::vector<std::filesystem::path> liveLogSets(std::string_view log);

// The file of the set called `name` among `sets`: the latest loaded whose
// file name without ".als" is that name and that `exists` finds; none
// otherwise.
std::optional<std::filesystem::path> findLiveSetFile(const std::string& name,
                                                     const std::vector<std::filesystem::path>& sets,
                                                     const std::function<bool(const std::filesystem::path&)>& exists);

// The projects open in Live, read from its windows' titles in window order:
// each set once, the main window's in front, with its set file when Live's
// log names one that is on disk. Blocks while it reads.
std::vector<OpenProject> liveProjects(int32_t pid);

// What is open now: Logic's projects when it runs, then Live's when it
// runs and, when asked, the session Pro Tools' scripting service names.
// Never fails; blocks while it reads, so callers run it in a background
// task.
std::vector<OpenProject> current(bool askProTools);

// Where Pro Tools' scripting service listens on 127.0.0.1: the setting
// "proToolsPort", else 31416.
std::uint16_t proToolsPort();
// Makes a Pro Tools session interface connected to its scripting service;
// a failure when it cannot.
using ProToolsConnector = std::function<PTSLClient::Result<std::shared_ptr<ProTools>>()>;
// The session Pro Tools reports open (its name, its file when it names one,
// in front); empty when Pro Tools cannot be asked or has no session open.
std::vector<OpenProject> proToolsProjects(const ProToolsConnector& connect);
// The session open in Pro Tools, as its scripting service on 127.0.0.1 at
// proToolsPort() names it; none when Pro Tools does not run, cannot be
// reached or has no session open.
std::optional<OpenProject> proToolsSession();

// Among the projects of `only` (all when none), for each DAW of `order`
// followed by logic, ableton, proTools: its first front project, else its
// first project. The first DAW with a project gives the answer.
std::optional<OpenProject> pick(const std::vector<OpenProject>& projects, const std::vector<DAWKind>& order,
                                std::optional<DAWKind> only);

// What the session model does when a DAW quits.
enum class AfterQuit { keep, forget, waitForRun };

AfterQuit afterQuit(DAWKind quit, DAWKind sessionDAW, bool sessionRead, bool quitDAWRunsAgain, bool modelBusy);

// Chooses the preferences folder of a Live version among the sub-folders
// of Live's preferences folder (the rule belongs to the Live export side).
using LiveFolderChooser = std::function<std::optional<std::filesystem::path>(
    const std::vector<std::filesystem::path>& folders, const std::optional<std::string>& version)>;

inline constexpr std::size_t liveLogTailBytes = 2'097'152;

// Lists `preferences` (the home's "Library/Preferences/Ableton"), lets
// `choose` pick the version's folder among the sub-folders, and gives the
// last 2 MiB of its "Log.txt" as UTF-8 (broken sequences replaced); none
// when no folder or log can be read.
std::optional<std::string> fromLiveLog(const std::filesystem::path& preferences,
                                       const std::optional<std::string>& liveVersion,
                                       const LiveFolderChooser& choose);

// The control-surface scripts Live listed at its last start, in order; none
// when the log has no such list after its last start line.
std::optional<std::vector<std::string>> liveControlSurfaces(std::string_view log);

// The earliest time the clock can hold; a file without a date has it.
inline constexpr platform::WallTime distantPast = platform::WallTime::min();

// The file's content modification date; distantPast when it cannot be read.
platform::WallTime modificationDate(const std::filesystem::path& file);

}  // namespace OpenProjects

}  // namespace tavrel
