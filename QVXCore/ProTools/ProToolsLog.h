#pragma once

#include <filesystem>
#include <optional>

namespace tavrel::ProToolsLog {

// The freshest copy of a session: the session file itself or one of the
// ".ptx" copies in its folder's "Session File Backups", whichever was
// written last. On equal dates the session file wins, then the backup
// listed first; a copy whose date cannot be read counts as oldest. None when
// there is neither a session file nor a backup.
std::optional<std::filesystem::path> newestSessionBackup(const std::filesystem::path& sessionFile);

// A tempo read from a session, kept only between 20 and 400 beats per
// minute (both included).
std::optional<double> believedTempo(std::optional<double> tempo);
// The tempo of the freshest copy of the session; none when there is no copy
// or it holds no believable tempo.
std::optional<double> sessionTempo(const std::filesystem::path& sessionFile);

}  // namespace tavrel::ProToolsLog

#include "Platform/System/Clock.h"

#include <string>
#include <string_view>

// Pro Tools' own text logs, read for a plug-in that stalled a run: Pro Tools
// says nothing about a plug-in's window over its scripting service, but its
// log stops on the line that loads the plug-in.
namespace tavrel::ProToolsLog {

// How much of a log's end is read.
inline constexpr std::size_t tailBytes = 4096;
// A log quiet this long (seconds) has stalled, for the stall sentence.
inline constexpr double stallSeconds = 20;

// "Library/Logs/Avid" in the home folder.
std::filesystem::path folder();
// The "Pro_Tools_*.txt" file written last, directly in `folder`; on equal
// dates the first listed. None when there is none.
std::optional<std::filesystem::path> newestLog(const std::filesystem::path& folder);
// The plug-in being loaded when the log went quiet for `threshold` seconds:
// "Comp X" or "Comp X on \"Vox\"". None while Pro Tools still writes.
std::optional<std::string> stalledPlugin(const std::optional<std::filesystem::path>& log, platform::WallTime now,
                                         double threshold);
// The same, read from a log's text.
std::optional<std::string> pluginBeingLoaded(std::string_view text);
// The sentence for a run that stopped on a plug-in or a locked screen; none
// when the log names nothing.
std::optional<std::string> pluginStallProblem();
bool screenIsLocked();

}  // namespace tavrel::ProToolsLog
