#include "QVXCore/Backup/BackupFileSystem.h"

#include "QVXCore/Support/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

double secondsOf(const struct timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

}  // namespace

fs::path standardizedPath(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() >= 2 && text.back() == '/') text.pop_back();
    return text;
}

std::optional<bool> BackupFileSystem::isDirectory(const fs::path& path) const {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return S_ISDIR(info.st_mode);
}

bool BackupFileSystem::existsNoFollow(const fs::path& path) const {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

std::expected<std::vector<BackupFileSystem::Entry>, std::error_code> BackupFileSystem::list(const fs::path& folder) const {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
    DIR* directory = ::fdopendir(fd.get());
    if (!directory) return std::unexpected(std::error_code(errno, std::generic_category()));
    const int dirFD = fd.release();
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* item = ::readdir(directory)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        Entry entry;
        entry.name = name;
        struct stat info{};
        // Never follows: a link is told as a link, whatever it points at.
        if (::fstatat(dirFD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(info.st_mode)) entry.kind = Entry::Kind::link;
            else if (S_ISDIR(info.st_mode)) entry.kind = Entry::Kind::folder;
            else if (S_ISREG(info.st_mode)) entry.kind = Entry::Kind::regular;
            else entry.kind = Entry::Kind::other;
            entry.size = static_cast<std::int64_t>(info.st_size);
            entry.modified = secondsOf(info.st_mtim);
        }
        entries.push_back(std::move(entry));
        errno = 0;
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0) return std::unexpected(std::error_code(error, std::generic_category()));
    return entries;
}

std::optional<bool> BackupFileSystem::isVolume(const fs::path& path) const {
    const fs::path resolved = resolvingLinks(path);
    if (resolved == "/") return true;
    struct stat self{}, parent{};
    if (::stat(resolved.c_str(), &self) != 0) return std::nullopt;
    if (::stat(resolved.parent_path().c_str(), &parent) != 0) return std::nullopt;
    return self.st_dev != parent.st_dev;
}

fs::path BackupFileSystem::resolvingLinks(const fs::path& path) const {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return path;
    return fs::path(buffer);
}

BackupFileSystem::Attributes BackupFileSystem::attributes(const fs::path& path) const {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {static_cast<std::int64_t>(info.st_size), secondsOf(info.st_mtim)};
}

Files::Status BackupFileSystem::moveNoReplace(const fs::path& from, const fs::path& to) {
    return Files::moveNoReplace(from, to);
}

BackupFileSystem& BackupFileSystem::standard() {
    static BackupFileSystem shared;
    return shared;
}

}  // namespace tavrel
