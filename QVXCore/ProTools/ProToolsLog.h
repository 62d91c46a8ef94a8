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
