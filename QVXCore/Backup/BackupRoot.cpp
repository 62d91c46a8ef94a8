#include "QVXCore/Backup/BackupRoot.h"

#include "QVXCore/Support/Places.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The extension without its dot, lower-cased; "" without one.
std::string extensionOf(const fs::path& path) {
    const std::string ext = path.filename().extension().string();
    return ext.empty() ? std::string() : lowerASCII(ext.substr(1));
}

std::string stemOf(const fs::path& path) { return path.filename().stem().string(); }

std::string lastComponent(const fs::path& path) {
    const fs::path standard = standardizedPath(path);
    return standard == "/" ? std::string("/") : standard.filename().string();
}

std::vector<std::string> pieces(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) out.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string userName() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return entry->pw_name;
    return {};
}

}  // namespace

std::string_view rawValue(BackupRoot::DAW daw) {
    switch (daw) {
    case BackupRoot::DAW::logic: return "logic";
    case BackupRoot::DAW::ableton: return "ableton";
    case BackupRoot::DAW::protools: return "protools";
    case BackupRoot::DAW::other: break;
    }
    return "other";
}

std::optional<BackupRoot::DAW> backupDAWFromRawValue(std::string_view raw) {
    for (auto daw : {BackupRoot::DAW::logic, BackupRoot::DAW::ableton, BackupRoot::DAW::protools, BackupRoot::DAW::other})
        if (rawValue(daw) == raw) return daw;
    return std::nullopt;
}

std::string_view sentence(BackupRoot::Refusal refusal) {
    switch (refusal) {
    case BackupRoot::Refusal::tooBroad: return "Too big to back up whole. Choose a song's folder.";
    case BackupRoot::Refusal::looseSession: return "Drop the project's folder.";
    case BackupRoot::Refusal::notAFolder: break;
    }
    return "Drop a folder or a project.";
}

std::string BackupRoot::name() const { return lastComponent(folder); }

bool BackupRoot::isPackage() const { return daw == DAW::logic && extensionOf(standardizedPath(folder)) == "logicx"; }

BackupRoot BackupRoot::plain(const fs::path& folder) {
    const fs::path standard = standardizedPath(folder);
    return {standard, standard, DAW::other};
}

std::optional<BackupRoot::DAW> BackupRoot::dawOf(const fs::path& item) {
    const std::string ext = extensionOf(standardizedPath(item));
    if (ext == "logicx" || ext == "logic") return DAW::logic;
    if (ext == "als") return DAW::ableton;
    if (ext == "ptx" || ext == "ptf" || ext == "pts") return DAW::protools;
    return std::nullopt;
}

bool BackupRoot::hasSubfolder(const fs::path& folder, std::string_view name, const BackupFileSystem& files) {
    return files.isDirectory(folder / std::string(name)).value_or(false);
}

bool BackupRoot::looksLikeProjectFolder(const fs::path& folder, DAW daw, std::string_view projectName,
                                        const BackupFileSystem& files) {
    const std::string last = lastComponent(folder);
    switch (daw) {
    case DAW::ableton: return last.ends_with(" Project") || hasSubfolder(folder, "Ableton Project Info", files);
    case DAW::protools: return last == projectName || hasSubfolder(folder, "Audio Files", files);
    case DAW::logic:
    case DAW::other: break;
    }
    return false;
}

std::optional<BackupRoot> BackupRoot::locate(const fs::path& given, DAW daw, const BackupFileSystem& files) {
    const fs::path item = standardizedPath(given);
    if (daw == DAW::other) {
        auto detected = dawOf(item);
        if (!detected) return std::nullopt;
        daw = *detected;
    }
    const std::optional<bool> directory = files.isDirectory(item);
    const fs::path parent = item.parent_path();
    switch (daw) {
    case DAW::logic: {
        if (extensionOf(item) != "logicx") return std::nullopt;
        const std::string name = stemOf(item);
        if (lastComponent(parent) == name && hasSubfolder(parent, "Audio Files", files))
            return BackupRoot{item, parent, DAW::logic};
        return BackupRoot{item, item, DAW::logic};
    }
    case DAW::ableton:
    case DAW::protools: {
        if (directory.value_or(false) && extensionOf(item).empty()) return BackupRoot{item, item, daw};
        if (looksLikeProjectFolder(parent, daw, stemOf(item), files)) return BackupRoot{item, parent, daw};
        return std::nullopt;
    }
    case DAW::other: break;
    }
    return std::nullopt;
}

std::string BackupRoot::normalizedPath(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() >= 2 && text.back() == '/') text.pop_back();
    return text;
}

bool BackupRoot::isTooBroad(const fs::path& folder, const fs::path& home, const BackupFileSystem& files) {
    const std::string h = normalizedPath(home);
    std::set<std::string> broad = {h};
    for (const char* name : {"Documents", "Desktop", "Music", "Downloads", "Library"}) broad.insert(h + "/" + name);
    // The XDG folders may lie elsewhere than their usual names.
    for (const fs::path& place : {Places::music(), Places::documents(), Places::desktop(), Places::downloads()})
        broad.insert(normalizedPath(place));
    for (const char* path : {"/", "/Volumes", "/Users", "/Applications", "/System", "/Library", "/home", "/root",
                             "/media", "/mnt", "/run/media", "/usr", "/etc", "/opt", "/var", "/srv"})
        broad.insert(path);
    if (const std::string user = userName(); !user.empty()) {
        broad.insert("/run/media/" + user);
        broad.insert("/media/" + user);
    }

    const std::string plainPath = normalizedPath(folder);
    for (const std::string& candidate : {plainPath, normalizedPath(files.resolvingLinks(plainPath))}) {
        if (broad.contains(candidate)) return true;
        if (h.starts_with(candidate + "/")) return true;
        const auto parts = pieces(candidate);
        if (parts.size() == 2 && (parts[0] == "Volumes" || parts[0] == "media" || parts[0] == "mnt")) return true;
    }
    return files.isVolume(plainPath).value_or(false);
}

std::optional<BackupRoot> BackupRoot::locateNarrow(const fs::path& item, const BackupFileSystem& files,
                                                   const fs::path& home) {
    auto root = locate(item, DAW::other, files);
    if (!root || isTooBroad(root->folder, home, files)) return std::nullopt;
    return root;
}

bool BackupRoot::isProjectEntry(const fs::path& item, const BackupFileSystem& files) {
    const auto daw = dawOf(item);
    if (!daw) return false;
    const bool directory = files.isDirectory(item).value_or(false);
    if (*daw == DAW::logic) return directory && extensionOf(item) == "logicx";
    return !directory;
}

std::expected<BackupRoot, BackupRoot::Refusal> BackupRoot::resolve(const fs::path& given, const fs::path& home,
                                                                   const BackupFileSystem& files) {
    const fs::path item = standardizedPath(given);
    const std::optional<bool> directory = files.isDirectory(item);
    if (!directory) return std::unexpected(Refusal::notAFolder);
    if (extensionOf(item) == "logicx") {
        if (auto root = locateNarrow(item, files, home)) return *root;
        return std::unexpected(Refusal::looseSession);
    }
    if (!*directory) {
        if (!dawOf(item)) return std::unexpected(Refusal::notAFolder);
        if (auto root = locateNarrow(item, files, home)) return *root;
        return std::unexpected(Refusal::looseSession);
    }
    if (isTooBroad(item, home, files)) return std::unexpected(Refusal::tooBroad);

    std::vector<fs::path> entries;
    if (auto listed = files.list(item)) {
        for (const auto& entry : *listed)
            if (const fs::path path = item / entry.name; isProjectEntry(path, files)) entries.push_back(path);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    if (entries.size() == 1) {
        if (auto root = locateNarrow(entries.front(), files, home)) return *root;
    } else if (entries.size() >= 2) {
        const auto daw = dawOf(entries.front());
        const bool same = std::all_of(entries.begin(), entries.end(), [&](const fs::path& e) { return dawOf(e) == daw; });
        if (daw && *daw != DAW::logic && same &&
            looksLikeProjectFolder(item, *daw, stemOf(entries.front()), files))
            return BackupRoot{item, item, *daw};
    }
    return plain(item);
}

}  // namespace tavrel
