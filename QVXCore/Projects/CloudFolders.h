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

// Every entry of home's "Library/CloudStorage" whose name begins with
// "Dropbox" (dropbox) or "GoogleDrive" (googleDrive), in name order, then
// home's "Google Drive" when it is a folder and no Google Drive folder was
// found already; empty when there are none.
std::vector<Found> find(const std::filesystem::path& home);

// Whether the file is a cloud item whose data is not on this computer.
// Nothing here tells that, so it is false unless a test sets the check.
bool isOnlineOnly(const std::filesystem::path& file);

using OnlineOnlyCheck = std::function<bool(const std::filesystem::path& file)>;
// Tests only: nullptr goes back to false for every file.
void setOnlineOnlyCheck(OnlineOnlyCheck check);

}  // namespace tavrel::CloudFolders
