#pragma once

#include "QVXCore/Projects/CloudFolders.h"
#include "QVXCore/Projects/ProjectSummary.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// The project library: the user's Logic, Live and Pro Tools projects on
// disk, what protected places it may read, and opening a project in Logic.
namespace tavrel::ProjectLibrary {

namespace fs = std::filesystem;

// How opening a project in its DAW went: opened, or failed with a finished
// sentence for the user.
class OpenResult {
public:
    enum class Kind { failed, opened };

    static OpenResult opened() { return OpenResult(Kind::opened, {}); }
    static OpenResult failed(std::string sentence) { return OpenResult(Kind::failed, std::move(sentence)); }

    Kind kind() const { return kind_; }
    bool isOpened() const { return kind_ == Kind::opened; }
    // Empty for an opened result.
    const std::string& sentence() const { return sentence_; }

    bool operator==(const OpenResult&) const = default;

private:
    OpenResult(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}

    Kind kind_;
    std::string sentence_;
};

// MARK: The scan

// Folders that belong to a Pro Tools session's own folder; never entered,
// and no session below one is listed.
inline constexpr std::array<std::string_view, 7> proToolsSkippedFolders{
    "Session File Backups", "Audio Files", "Bounced Files", "Video Files", "Rendered Files", "Clip Groups",
    "Fade Files"};

// Home's "Music/Logic", "Music", "Documents" and "Desktop", in this order.
std::vector<fs::path> defaultRoots();

// Every project at most four levels below a root (depth 3), newest first,
// at most `limit` long: Logic bundles, Live sets and Pro Tools sessions,
// then the Live sets search knows under the roots. A project reached from
// two roots is listed once. Protected roots are dropped first unless
// allowed (quietRoots), no folder is read once twice `limit` summaries are
// held, and refused folders are remembered (noteRefused).
std::vector<ProjectSummary> scan(const std::vector<fs::path>& roots, int maxDepth, int limit);

// From the bundle's first alternative's MetaData.plist and its ProjectData
// size, and Resources/ProjectInformation.plist; none unless a folder is
// there. Unreadable parts leave their fields absent.
std::optional<ProjectSummary> logicSummary(const fs::path& bundle);
// A regular ".ptx" file (any case) outside proToolsSkippedFolders: its name
// and date only.
std::optional<ProjectSummary> proToolsSummary(const fs::path& file);
// A project in one of the cloud folders whose data is not on this computer:
// listed from its name and date alone, so the scan never makes the service
// download anything. None when there are no cloud folders or the project
// is here.
std::optional<ProjectSummary> onlineSummary(const fs::path& project, const std::vector<CloudFolders::Found>& clouds);
// By modification date, newest first; equal dates keep their order.
void sortNewestFirst(std::vector<ProjectSummary>& summaries);
// Whether `url` is `folder` or lies below it (standardised paths).
bool isInside(const fs::path& folder, const fs::path& url);

// One entry of a folder listing.
struct ListedEntry {
    fs::path path;
    std::optional<bool> isDirectory;  // none when it cannot be read
    bool isPackage = false;
};
// A folder's entries without hidden ones, or the system's error.
using FolderLister = std::function<std::expected<std::vector<ListedEntry>, std::error_code>(const fs::path& folder)>;
// The listing the scan and the recheck use: the file system, judging a
// link by itself (a link to a folder is never walked) and a folder with one
// of the package extensions as a package.
std::expected<std::vector<ListedEntry>, std::error_code> listFolder(const fs::path& folder);
// Through the lister set for tests, else listFolder.
std::expected<std::vector<ListedEntry>, std::error_code> list(const fs::path& folder);
// Tests only: nullptr goes back to listFolder.
void setFolderLister(FolderLister lister);

// MARK: Protected places and the folder access memory

// Whether roots in protected places may be read. True at start; the
// application sets it from the places set-up on its main thread while scans
// read it on theirs.
bool protectedPlacesAllowed();
void setProtectedPlacesAllowed(bool allowed);

// The roots that may be read now, in order: all of them while protected
// places are allowed, else those in no protected place (links followed;
// the start-up disk's entry under /Volumes is no place).
std::vector<fs::path> quietRoots(const std::vector<fs::path>& roots);
// A folder whose listing was refused, and one that was read.
void noteRefused(const fs::path& folder);
void noteReadable(const fs::path& folder);
// Lists every refused folder again; how many read now.
int recheckBlockedFolders();
// Refused folders, first refusal first, each once.
std::vector<std::string> blockedFolders();
// A protected place's root path to whether a folder in it was read.
std::map<std::string, bool> placeAccess();
// Tests only: forgets the memory and allows protected places again.
void resetPlacesForTests();

// MARK: Opening in Logic Pro

// Opens the project in Logic Pro through the workspace and brings Logic
// forward.
OpenResult open(const fs::path& project);
// Polls every 0.7 s until Logic shows a main window of at least 900 by 500
// points holding its tracks header, pressing "Continue" in Logic's alerts on
// the way where the answer rules allow it (AlertContinue); false once the time limit has passed (at once for 0 or less).
// Needs accessibility trust: without it, every poll waits and the result is
// false.
bool waitUntilOpen(double timeLimitSeconds);

}  // namespace tavrel::ProjectLibrary
