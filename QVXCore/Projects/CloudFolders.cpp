#include "QVXCore/Projects/CloudFolders.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>

namespace tavrel::CloudFolders {

namespace fs = std::filesystem;

namespace {

struct Check {
    std::mutex lock;
    OnlineOnlyCheck check;
};

Check& onlineOnly() {
    static Check instance;
    return instance;
}

}  // namespace

std::vector<Found> find(const fs::path& home) {
    std::vector<Found> found;
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(home / "Library" / "CloudStorage", error), end; !error && it != end;
         it.increment(error))
        entries.push_back(it->path());
    std::ranges::sort(entries);
    for (auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (name.starts_with("Dropbox"))
            found.push_back({Service::dropbox, std::move(entry)});
        else if (name.starts_with("GoogleDrive"))
            found.push_back({Service::googleDrive, std::move(entry)});
    }
    const bool haveGoogle = std::ranges::any_of(found, [](const Found& f) { return f.service == Service::googleDrive; });
    const fs::path legacy = home / "Google Drive";
    if (!haveGoogle && fs::is_directory(legacy, error)) found.push_back({Service::googleDrive, legacy});
    return found;
}

bool isOnlineOnly(const fs::path& file) {
    OnlineOnlyCheck check;
    {
        std::lock_guard guard(onlineOnly().lock);
        check = onlineOnly().check;
    }
    return check ? check(file) : false;
}

void setOnlineOnlyCheck(OnlineOnlyCheck check) {
    std::lock_guard guard(onlineOnly().lock);
    onlineOnly().check = std::move(check);
}

}  // namespace tavrel::CloudFolders
