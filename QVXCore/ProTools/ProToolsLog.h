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

}  // namespace tavrel::ProToolsLog
