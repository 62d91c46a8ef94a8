#include "QVXCore/DAW/ProtectedPlaces.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace tavrel::ProtectedPlaces {

namespace {

constexpr int maxLinks = 3;

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        text += '/';
        text += parts[i];
    }
    return text;
}

std::string child(const std::string& folder, std::string_view name) {
    if (folder == "/") return "/" + std::string(name);
    return folder + "/" + std::string(name);
}

bool within(const std::string& path, const std::string& root) {
    return path == root || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

// The folder directly under `parent` that holds `path`.
std::optional<std::string> folderDirectlyUnder(const std::string& path, const std::string& parent) {
    const std::string prefix = parent + "/";
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const std::string first = rest.substr(0, rest.find('/'));
    if (first.empty()) return std::nullopt;
    return prefix + first;
}

std::string destinationPath(const std::string& link, const std::string& destination) {
    if (destination.starts_with('/')) return destination;
    const std::size_t slash = link.rfind('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : link.substr(0, slash);
    return child(parent, destination);
}

std::optional<Place> match(const std::string& path, const std::string& home, const LinkResolver& resolve) {
    static const std::pair<const char*, Kind> homeFolders[] = {
        {"Desktop", Kind::desktop}, {"Documents", Kind::documents}, {"Downloads", Kind::downloads}};
    for (const auto& [name, kind] : homeFolders) {
        const std::string root = child(home, name);
        if (within(path, root)) return Place{root, kind};
    }
    const std::string iCloud = child(home, "Library/Mobile Documents");
    if (within(path, iCloud)) return Place{iCloud, Kind::iCloud};
    if (auto folder = folderDirectlyUnder(path, child(home, "Library/CloudStorage"))) return Place{*folder, Kind::cloud};
    if (auto volume = folderDirectlyUnder(path, "/Volumes")) {
        // The start-up disk is listed under /Volumes as a link to "/".
        if (auto destination = resolve(*volume); destination && !destination->empty()) {
            if (standardised(destinationPath(*volume, *destination)) == "/") return std::nullopt;
        }
        return Place{*volume, Kind::volume};
    }
    return std::nullopt;
}

}  // namespace

std::string standardised(std::string_view path) {
    if (path.empty()) return "";
    const bool absolute = path.front() == '/';
    std::vector<std::string> kept;
    for (auto& part : components(path)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..") kept.pop_back();
            else if (!absolute) kept.push_back(part);
            continue;
        }
        kept.push_back(std::move(part));
    }
    if (absolute) return kept.empty() ? "/" : joined(kept, 0, kept.size());
    if (kept.empty()) return ".";
    return joined(kept, 0, kept.size()).substr(1);
}

std::optional<std::string> linkDestination(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return std::nullopt;
    auto destination = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    return destination.string();
}

std::optional<Place> root(const std::string& path, const std::string& home, const LinkResolver& resolve) {
    std::string current = standardised(path);
    const std::string homeFolder = standardised(home);
    if (!current.starts_with('/') || !homeFolder.starts_with('/')) return std::nullopt;
    for (int links = 0;; ++links) {
        if (auto place = match(current, homeFolder, resolve)) return place;
        if (links == maxLinks) return std::nullopt;
        const auto parts = components(current);
        bool followed = false;
        for (std::size_t count = 1; count < parts.size() && !followed; ++count) {
            const std::string ancestor = joined(parts, 0, count);
            auto destination = resolve(ancestor);
            if (!destination || destination->empty()) continue;
            current = standardised(destinationPath(ancestor, *destination) + joined(parts, count, parts.size()));
            followed = true;
        }
        if (!followed) return std::nullopt;
    }
}

std::string displayName(std::string_view path) {
    std::string text(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::size_t slash = text.rfind('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    if (last.starts_with("GoogleDrive")) return "Google Drive";
    if (last == "Mobile Documents") return "iCloud Drive";
    return last;
}

}  // namespace tavrel::ProtectedPlaces
