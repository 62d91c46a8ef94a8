#include "main/Plan.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

namespace tavrel::uninstaller {

namespace {

constexpr std::size_t readLimit = 1 << 20;

bool present(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRealFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A regular file's bytes, never following a link or waiting on a pipe.
std::optional<std::string> readRegular(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= readLimit) {
        std::string bytes(std::size_t(st.st_size), '\0');
        ssize_t got = ::read(fd, bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(std::size_t(got));
            out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

bool under(const fs::path& path, const fs::path& folder) {
    const std::string prefix = folder.lexically_normal().string();
    return path.string().starts_with(prefix.ends_with('/') ? prefix : prefix + "/");
}

// `name` inside `folder`, when `folder` is a real folder and not a link.
void addInside(std::vector<fs::path>& list, const fs::path& folder, const fs::path& name) {
    if (isRealFolder(folder) && present(folder / name)) list.push_back(folder / name);
}

// `path`, when it exists and every folder from `top` down to it is no link.
void addBelow(std::vector<fs::path>& list, const fs::path& top, const fs::path& relative) {
    fs::path folder = top;
    fs::path rel = relative.parent_path();
    for (const auto& part : rel) {
        if (!isRealFolder(folder)) return;
        folder /= part;
    }
    addInside(list, folder, relative.filename());
}

}  // namespace

std::vector<fs::path> Plan::all() const {
    std::vector<fs::path> out = apps;
    out.insert(out.end(), leftovers.begin(), leftovers.end());
    out.insert(out.end(), settings.begin(), settings.end());
    return out;
}

bool namesOurIdentifier(std::string_view installJson) {
    const auto document = QJsonDocument::fromJson(QByteArray(installJson.data(), qsizetype(installJson.size())));
    return document.isObject() && document.object().value("identifier").toString() == QString(bundleID);
}

bool isOurInstall(const fs::path& folder) {
    if (!isRealFolder(folder)) return false;
    auto bytes = readRegular(folder / "install.json");
    return bytes && namesOurIdentifier(*bytes);
}

std::optional<fs::path> execProgram(std::string_view entry) {
    bool inEntry = false;
    while (!entry.empty()) {
        const std::size_t end = std::min(entry.find('\n'), entry.size());
        std::string_view line = entry.substr(0, end);
        entry.remove_prefix(std::min(end + 1, entry.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with("[")) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.starts_with("Exec")) continue;
        std::string_view rest = line.substr(4);
        // Blanks around "=" do not count; "ExecFoo=" is another key.
        while (rest.starts_with(' ') || rest.starts_with('\t')) rest.remove_prefix(1);
        if (!rest.starts_with('=')) continue;
        rest.remove_prefix(1);
        while (rest.starts_with(' ') || rest.starts_with('\t')) rest.remove_prefix(1);

        std::string program;
        if (rest.starts_with('"')) {
            // Inside quotes a backslash escapes the next character.
            std::size_t i = 1;
            for (; i < rest.size() && rest[i] != '"'; ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
                program += rest[i];
            }
            if (i >= rest.size()) return std::nullopt;
        } else {
            program = std::string(rest.substr(0, std::min(rest.find_first_of(" \t"), rest.size())));
        }
        if (program.empty() || program.front() != '/' || program.find('\0') != std::string::npos) return std::nullopt;
        return fs::path(program).lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> desktopEntryProgram(const fs::path& entry) {
    auto bytes = readRegular(entry);
    if (!bytes) return std::nullopt;
    return execProgram(*bytes);
}

Plan Plan::make(const Folders& folders, const fs::path& systemApps, bool everything, bool askLaunchServices) {
    Plan plan;
    const fs::path homeApps = folders.homeApplications();
    const std::string entryName = std::string(bundleID) + ".desktop";

    std::vector<fs::path> candidates{systemApps / "Tavrel", homeApps / "Tavrel", homeApps / "Oskiva/Tavrel"};
    if (askLaunchServices) {
        std::vector<fs::path> applicationFolders{folders.dataHome / "applications"};
        for (const auto& dir : folders.dataDirs) applicationFolders.push_back(dir / "applications");
        for (const auto& folder : applicationFolders)
            if (auto program = desktopEntryProgram(folder / entryName))
                candidates.push_back(program->parent_path().parent_path());
    }
    for (auto candidate : candidates) {
        candidate = candidate.lexically_normal();
        if (candidate.filename().empty()) candidate = candidate.parent_path();
        if (std::ranges::find(plan.apps, candidate) != plan.apps.end()) continue;
        if (!under(candidate, systemApps) && !under(candidate, homeApps)) continue;
        if (!isRealFolder(candidate.parent_path()) || !isOurInstall(candidate)) continue;
        plan.apps.push_back(candidate);
    }

    auto& left = plan.leftovers;
    addInside(left, folders.cacheHome, bundleID);
    addInside(left, folders.cacheHome, "Tavrel");
    addInside(left, folders.cacheHome, "Harrowdesk");
    addBelow(left, folders.dataHome, "Tavrel/hub");
    addBelow(left, folders.home, "Library/Application Support/Tavrel/bridge");

    const fs::path scripts = folders.remoteScripts();
    const fs::path script = scripts / "Tavrel";
    if (isRealFolder(script) && readRegular(script / "tavrel-manifest.json")) {
        addBelow(left, folders.home, "Music/Ableton/User Library/Remote Scripts/Tavrel");
        // Working folders an interrupted install of the script left beside it.
        std::vector<fs::path> work;
        std::error_code ec;
        for (fs::directory_iterator it(scripts, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().starts_with(".tavrel-script-")) work.push_back(it->path());
        std::ranges::sort(work);
        left.insert(left.end(), work.begin(), work.end());
    }

    addBelow(left, folders.dataHome, fs::path("applications") / entryName);
    const fs::path autostart = folders.configHome / "autostart";
    if (isRealFolder(autostart)) {
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(autostart, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            if (entry.extension() != ".desktop") continue;
            bool ours = entry.filename() == entryName;
            if (!ours)
                if (auto program = desktopEntryProgram(entry))
                    ours = std::ranges::any_of(plan.apps, [&](const fs::path& app) { return under(*program, app); });
            if (ours) entries.push_back(entry);
        }
        std::ranges::sort(entries);
        left.insert(left.end(), entries.begin(), entries.end());
    }

    if (everything) {
        auto& set = plan.settings;
        addInside(set, folders.dataHome, "Tavrel");
        addInside(set, folders.dataHome, "Harrowdesk");
        addInside(set, folders.configHome, "Tavrel");
        addInside(set, folders.configHome, "Harrowdesk");
        addBelow(set, folders.home, "Library/Application Support/Tavrel");
    }
    return plan;
}

}  // namespace tavrel::uninstaller
