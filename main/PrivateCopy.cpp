#include "main/PrivateCopy.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::uninstaller::PrivateCopy {

namespace {

struct Descriptor {
    int fd;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool mine(const struct stat& status) { return status.st_uid == ::geteuid(); }

// The names in the open folder, apart from "." and "..", when they can be read.
std::optional<std::vector<std::string>> entries(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return std::nullopt;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Checks the folder through a descriptor opened without following a link,
// so what is checked is what is then emptied.
bool checked(const fs::path& program, int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || !mine(status) ||
        (status.st_mode & 07777) != 0700)
        return false;
    const auto names = entries(folder);
    if (!names || names->size() != 1 || names->front() != programName) return false;
    struct stat copy {};
    return program.filename() == programName &&
           ::fstatat(folder, names->front().c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(copy.st_mode) &&
           mine(copy);
}

int openFolder(const fs::path& program) {
    const fs::path folder = program.parent_path();
    if (!program.is_absolute() || program.filename() != programName || !isFolderName(folder.filename().string()))
        return -1;
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

bool isFolderName(std::string_view name) {
    if (!name.starts_with(folderPrefix)) return false;
    const std::string_view tail = name.substr(folderPrefix.size());
    return tail.size() == 6 && std::ranges::all_of(tail, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

bool isPrivateCopy(const fs::path& program) {
    const Descriptor folder(openFolder(program));
    return folder.fd >= 0 && checked(program, folder.fd);
}

bool removeIfPrivateCopy(const fs::path& program) {
    const Descriptor folder(openFolder(program));
    if (folder.fd < 0 || !checked(program, folder.fd)) return false;
    if (::unlinkat(folder.fd, std::string(programName).c_str(), 0) != 0) return false;
    // Only an empty folder goes: whatever appeared meanwhile stays, with it.
    return ::rmdir(program.parent_path().c_str()) == 0;
}

std::optional<fs::path> runningProgram() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return program;
}

}  // namespace tavrel::uninstaller::PrivateCopy
