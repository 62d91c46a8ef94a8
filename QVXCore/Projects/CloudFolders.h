#pragma once

#include "QVXCore/Projects/CloudService.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// The cloud-sync folders in the user's home that may hold projects.
namespace tavrel::CloudFolders {

struct Found {
    Service service = Service::dropbox;
    std::filesystem::path url;  // the folder
    bool operator==(const Found&) const = default;
};

// The sync folders: "Library/CloudStorage" entries whose name begins with
// "Dropbox", then home's own "Dropbox*" folders, one entry per folder once
// links are resolved; then the storage "GoogleDrive*" folders, else home's
// "Google Drive". Hidden entries and non-folders are skipped; folders are
// given as listed, not resolved. Never fails.
std::vector<Found> find(const std::filesystem::path& home);

// The service of the first found folder that holds the file (lexically, no
// links resolved); none for a folder itself or a sibling with a longer name.
std::optional<Service> service(const std::filesystem::path& file, const std::vector<Found>& folders);

// The file whose download state stands for the project: a ".logicx"
// package's "Alternatives/000/MetaData.plist", else the project itself.
std::filesystem::path probeFile(const std::filesystem::path& project);

// Whether the file is a cloud item whose data is not on this computer.
// Nothing here tells that, so it is false unless a test sets the check.
bool isOnlineOnly(const std::filesystem::path& file);

using OnlineOnlyCheck = std::function<bool(const std::filesystem::path& file)>;
// Tests only: nullptr goes back to false for every file.
void setOnlineOnlyCheck(OnlineOnlyCheck check);

}  // namespace tavrel::CloudFolders
