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

namespace {

// Visible entries that are folders (a link to a folder counts), in code
// point order of their names; empty when the folder cannot be listed.
std::vector<fs::path> folders(const fs::path& parent) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (!name.starts_with('.') && fs::is_directory(it->path(), kindError)) entries.push_back(it->path());
    }
    std::ranges::sort(entries, {}, [](const fs::path& p) { return p.filename().string(); });
    return entries;
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    auto real = fs::canonical(path, error);
    return error ? path.lexically_normal() : real;
}

}  // namespace

std::vector<Found> find(const fs::path& home) {
    const auto storage = folders(home / "Library" / "CloudStorage");
    std::vector<fs::path> candidates;
    for (const auto& entry : storage)
        if (entry.filename().string().starts_with("Dropbox")) candidates.push_back(entry);
    for (const auto& entry : folders(home))
        if (entry.filename().string().starts_with("Dropbox")) candidates.push_back(entry);

    std::vector<Found> found;
    std::vector<fs::path> seen;
    for (auto& candidate : candidates) {
        auto real = resolved(candidate);
        if (std::ranges::find(seen, real) != seen.end()) continue;
        seen.push_back(std::move(real));
        found.push_back({Service::dropbox, std::move(candidate)});
    }
    for (const auto& entry : storage)
        if (entry.filename().string().starts_with("GoogleDrive")) found.push_back({Service::googleDrive, entry});
    const bool haveGoogle = std::ranges::any_of(found, [](const Found& f) { return f.service == Service::googleDrive; });
    const fs::path legacy = home / "Google Drive";
    std::error_code error;
    if (!haveGoogle && fs::is_directory(legacy, error)) found.push_back({Service::googleDrive, legacy});
    return found;
}

std::optional<Service> service(const fs::path& file, const std::vector<Found>& folders) {
    const std::string path = file.lexically_normal().string();
    for (const auto& folder : folders) {
        std::string prefix = folder.url.lexically_normal().string();
        if (!prefix.ends_with('/')) prefix += '/';
        if (path.size() > prefix.size() && path.starts_with(prefix)) return folder.service;
    }
    return std::nullopt;
}

fs::path probeFile(const fs::path& project) {
    if (project.extension() == ".logicx") return project / "Alternatives" / "000" / "MetaData.plist";
    return project;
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
