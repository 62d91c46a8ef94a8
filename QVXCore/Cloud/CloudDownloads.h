#pragma once

#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Support/SafeUnpack.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavrel {
class DropboxClient;
class GoogleDriveClient;
}  // namespace tavrel

// Bringing a cloud project home: which item stands for it, fetching it into
// a working folder, unpacking zips, and placing the result under a free name
// in the service's downloads folder. Synchronous on the caller's thread.
namespace tavrel::CloudDownloads {

inline constexpr std::string_view notUnpacked = "The download could not be unpacked.";
inline constexpr std::string_view unexpected = "The download held something unexpected.";
inline constexpr std::string_view tooBig = "This folder is too big to be one project (over 20,000 files or 50 GB).";

// What one project may hold; both counts are taken down as files come.
struct Limit {
    std::int64_t files = 20'000;
    std::int64_t bytes = 53'687'091'200;  // 50 GiB
};

// Above what deflate itself reaches (about 1,032 to 1), so only archives
// that reuse their data for many entries are refused for it.
inline constexpr double packingRatio = 1'100;

// The caps every unpacked cloud zip is held to.
SafeUnpack::Limits unpackLimits();
// What no unpacked cloud zip writes: "__MACOSX" folders and ".DS_Store" files.
bool isJunk(const std::filesystem::path& relative);

// The Music folder's "Tavrel/Downloads/Dropbox" or ".../Google Drive". Not created here.
std::filesystem::path folder(CloudFolders::Service service);

// `name` in `folder` when nothing is there, else "stem 2.ext", "stem 3.ext" …
std::filesystem::path freeURL(const std::filesystem::path& folder, std::string_view name);

// A new, empty, private working folder ".tavrel-download-…" made by mkdtemp
// inside `inside`, so the finished item moves out of it without a copy.
// Throws std::filesystem::filesystem_error.
std::filesystem::path temporaryFolder(const std::filesystem::path& inside);

// Unpacks a downloaded zip into an existing empty folder within
// unpackLimits() and gives the one item at its top (hidden items and
// "__MACOSX" aside). CloudError::file with notUnpacked, tooBig or unexpected.
std::filesystem::path unpack(const std::filesystem::path& zip, const std::filesystem::path& folder);

void removeQuietly(const std::filesystem::path& path) noexcept;

// Moves `item` into `folder` under the free form of `name` without
// replacing anything, trying the next free name when one is taken in the
// meantime. Gives where it went; CloudError::file when it cannot move.
std::filesystem::path place(const std::filesystem::path& item, const std::filesystem::path& folder,
                            std::string_view name);

// The project item, or its holding folder when that holds its audio.
std::filesystem::path fromDropbox(const CloudProject& project, const std::filesystem::path& downloads,
                                  DropboxClient& client);

using Progress = std::function<void(std::int64_t bytesDone)>;
std::filesystem::path fromGoogleDrive(const CloudProject& project, const std::filesystem::path& downloads,
                                      const Progress& progress, GoogleDriveClient& client);

// Copies a Drive folder tree into `local`, depth first, one file at a time.
// Google's own documents are left out; each file takes one from the limit's
// files and its listed size from its bytes (tooBig past either), must come
// with its listed size, and reports the running byte count.
void fetchDriveFolder(const std::string& folderID, const std::filesystem::path& local, Limit& limit,
                      std::int64_t& bytesDone, const Progress& progress, GoogleDriveClient& client);

}  // namespace tavrel::CloudDownloads
