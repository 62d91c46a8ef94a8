#include "QVXCore/Support/Files.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Places.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <system_error>

namespace tavrel::Files {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRenameNoReplace = 1u << 0;  // RENAME_NOREPLACE

std::string reason(int error) {
    return std::generic_category().message(error);
}

std::string displayName(const fs::path& path) {
    auto name = path.filename();
    if (name.empty()) name = path.parent_path().filename();
    if (name.empty()) return path.string();
    return name.string();
}

std::string quoted(const fs::path& path) { return "\u201c" + displayName(path) + "\u201d"; }

std::string couldNotWrite(const fs::path& path, int error) {
    return fmt::format("Couldn\u2019t write {}: {}.", quoted(path), reason(error));
}

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{:012x}", generator() & 0xffffffffffffULL);
}

// Cuts a file name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::mutex syncHookMutex;
SyncHook syncHook;  // guarded by syncHookMutex

int hooked(const fs::path& path, bool folder) {
    std::lock_guard lock(syncHookMutex);
    return syncHook ? syncHook(path, folder) : 0;
}

// 0 or the errno of flushing a file's bytes to disk.
int syncFile(int fd, const fs::path& path) {
    if (int error = hooked(path, false)) return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The file a symbolic link leads to, so that writing through a link replaces
// what it points at and keeps the link.
fs::path followLinks(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// rename(2) that refuses to replace; 0 or the errno.
int renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
#endif
    // The file system (or kernel) cannot refuse for us: claim the name first.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) != 0) {
                int unlinkError = errno;
                (void)::unlink(to.c_str());
                return unlinkError;
            }
            return 0;
        }
        int linkError = errno;
        if (linkError == EEXIST) return EEXIST;
        if (linkError != EPERM && linkError != ENOTSUP && linkError != EMLINK) return linkError;
        // No hard links here: an empty placeholder holds the name while the
        // rename replaces it.
        FileDescriptor placeholder(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!placeholder) return errno;
        placeholder.reset();
        if (::rename(from.c_str(), to.c_str()) != 0) {
            int renameError = errno;
            (void)::unlink(to.c_str());
            return renameError;
        }
        return 0;
    }
    // A folder may replace an empty folder, so an empty one holds the name.
    if (::mkdir(to.c_str(), 0700) != 0) return errno;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int renameError = errno;
        (void)::rmdir(to.c_str());
        return renameError;
    }
    return 0;
}

enum class Placing { replacing, neverReplacing };

// Gives a complete temporary file its final name: its bytes reach the disk
// before the rename, so the name never holds half a file after a power
// loss, and the folder's entry after it. Closes `fd`. 0 or the errno.
int place(FileDescriptor& fd, const fs::path& temporary, const fs::path& target, Placing placing) {
    if (int error = syncFile(fd.get(), temporary)) return error;
    if (int error = fd.close()) return error;
    if (placing == Placing::replacing) {
        if (::rename(temporary.c_str(), target.c_str()) != 0) return errno;
    } else if (int error = renameNoReplace(temporary, target)) {
        return error;
    }
    syncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
    return 0;
}

int makeFolder(const fs::path& folder, mode_t mode) {
    if (::mkdir(folder.c_str(), mode) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// RFC 2396 escaping of a path for the Path= line; '/' stays as it is.
std::string percentEncoded(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::string deletionDate() {
    std::time_t seconds = std::chrono::system_clock::to_time_t(platform::clock().now());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

struct TrashPlace {
    fs::path files, info;
    std::optional<fs::path> topDirectory;  // for paths relative to it
};

// The top folder of the mount that holds `folder` (the last ancestor on the
// same device).
fs::path mountTop(const fs::path& folder, dev_t device) {
    fs::path top = folder;
    while (top.has_relative_path()) {
        fs::path parent = top.parent_path();
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
        top = parent;
    }
    return top;
}

std::expected<TrashPlace, int> trashFor(const fs::path& folder, dev_t device) {
    const fs::path homeTrash = Places::dataHome() / "Trash";
    std::error_code ec;
    fs::create_directories(homeTrash.parent_path(), ec);
    if (int error = makeFolder(homeTrash, 0700)) return std::unexpected(error);
    struct stat homeStat {};
    if (::stat(homeTrash.c_str(), &homeStat) != 0) return std::unexpected(errno);

    fs::path trash = homeTrash;
    std::optional<fs::path> top;
    if (homeStat.st_dev != device) {
        // Another file system: its own trash at the top of the mount.
        top = mountTop(folder, device);
        const std::string uid = std::to_string(::getuid());
        fs::path shared = *top / ".Trash";
        struct stat sharedStat {};
        bool sharedUsable = ::lstat(shared.c_str(), &sharedStat) == 0 && S_ISDIR(sharedStat.st_mode) &&
                            (sharedStat.st_mode & S_ISVTX);
        if (sharedUsable && makeFolder(shared / uid, 0700) == 0) {
            trash = shared / uid;
        } else {
            trash = *top / (".Trash-" + uid);
            if (int error = makeFolder(trash, 0700)) return std::unexpected(error);
        }
    }
    TrashPlace place{trash / "files", trash / "info", top};
    if (int error = makeFolder(place.files, 0700)) return std::unexpected(error);
    if (int error = makeFolder(place.info, 0700)) return std::unexpected(error);
    return place;
}

std::string candidateName(const fs::path& original, int attempt) {
    // Room for " NNNNN" and ".trashinfo" within the 255-byte name limit.
    constexpr std::size_t kLimit = 255 - 10 - 8;
    std::string name = original.filename().string();
    if (attempt == 1 && name.size() <= kLimit) return name;
    std::string stem = original.stem().string();
    std::string extension = original.extension().string();
    if (extension.size() > 32) {
        stem = name;
        extension.clear();
    }
    stem = cutName(stem, kLimit - extension.size());
    return attempt == 1 ? stem + extension : fmt::format("{} {}{}", stem, attempt, extension);
}

}  // namespace

Status writeAtomically(const fs::path& requested, std::string_view bytes, std::optional<unsigned> mode) {
    const fs::path path = followLinks(requested);
    if (path.filename().empty()) return std::unexpected(couldNotWrite(requested, EISDIR));
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(couldNotWrite(requested, ec.value()));

    // Keep the permissions of the file being replaced.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;

    fs::path temporary;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temporary = folder / ("." + cutName(path.filename().string(), 200) + "." + randomSuffix() + ".tmp");
        fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) return std::unexpected(couldNotWrite(requested, errno));
    }
    if (!fd) return std::unexpected(couldNotWrite(requested, EEXIST));

    auto fail = [&](int error) -> Status {
        fd.reset();
        (void)::unlink(temporary.c_str());
        return std::unexpected(couldNotWrite(requested, error));
    };

    if (mode) {
        if (::fchmod(fd.get(), mode_t(*mode & 07777)) != 0) return fail(errno);
    } else if (replacing) {
        (void)::fchmod(fd.get(), old.st_mode & 07777);
    }
    if (int error = writeAll(fd.get(), bytes)) return fail(error);
    if (int error = place(fd, temporary, path, Placing::replacing)) return fail(error);
    return {};
}

namespace {

// Opened without waiting (a pipe or a device could hold the caller), and only
// when it is a regular file.
// Gives the file's size.
std::optional<std::uintmax_t> openRegular(const fs::path& path, FileDescriptor& fd) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uintmax_t>(st.st_size);
}

// Reads to the end, at most `limit` bytes; none past it.
std::optional<std::string> readRest(int fd, std::uintmax_t expected, std::uintmax_t limit) {
    std::string contents;
    contents.reserve(static_cast<std::size_t>(std::min(expected, limit)));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        if (contents.size() + static_cast<std::uintmax_t>(got) > limit) return std::nullopt;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
}

}  // namespace

std::optional<std::string> read(const fs::path& path, std::uintmax_t limit) {
    FileDescriptor fd;
    const auto size = openRegular(path, fd);
    if (!size || *size > limit) return std::nullopt;
    return readRest(fd.get(), *size, limit);
}

std::optional<std::string> readTail(const fs::path& path, std::uintmax_t count) {
    FileDescriptor fd;
    const auto size = openRegular(path, fd);
    if (!size) return std::nullopt;
    const std::uintmax_t start = *size > count ? *size - count : 0;
    if (::lseek(fd.get(), static_cast<off_t>(start), SEEK_SET) < 0) return std::nullopt;
    // What the file held when it was opened; what is written meanwhile waits
    // for the next read.
    std::string tail(static_cast<std::size_t>(*size - start), '\0');
    std::size_t done = 0;
    while (done < tail.size()) {
        const ssize_t got = ::read(fd.get(), tail.data() + done, tail.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;  // cut short meanwhile
        done += static_cast<std::size_t>(got);
    }
    tail.resize(done);
    return tail;
}

std::error_code copyNoReplace(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // Refuse before copying, so a clash costs no bytes.
    if (fs::exists(fs::symlink_status(target, error))) return std::make_error_code(std::errc::file_exists);

    std::string temporary = (target.parent_path() / ".tavrel-copy-XXXXXX").string();
    FileDescriptor descriptor(::mkstemp(temporary.data()));
    if (!descriptor) return {errno, std::generic_category()};

    error.clear();
    // The copy writes the same file through its own descriptor; syncing
    // ours flushes it.
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) {
        if (const int placed = place(descriptor, temporary, target, Placing::neverReplacing); placed != 0)
            error = placed == ENOTEMPTY ? std::make_error_code(std::errc::file_exists)
                                        : std::error_code(placed, std::generic_category());
    }
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return error;
}

std::error_code writeNoReplace(const fs::path& target, std::string_view bytes) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) return std::make_error_code(std::errc::file_exists);
    std::string temporary = (target.parent_path() / ".tavrel-write-XXXXXX").string();
    FileDescriptor descriptor(::mkstemp(temporary.data()));
    if (!descriptor) return {errno, std::generic_category()};
    error.clear();
    if (const int written = writeAll(descriptor.get(), bytes); written != 0)
        error = {written, std::generic_category()};
    else if (const int placed = place(descriptor, temporary, target, Placing::neverReplacing); placed != 0)
        error = placed == ENOTEMPTY ? std::make_error_code(std::errc::file_exists)
                                    : std::error_code(placed, std::generic_category());
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return error;
}

void syncFolder(const fs::path& folder) {
    if (hooked(folder, true) != 0) return;
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems refuse fsync on folders; the rename has happened anyway.
    if (fd) (void)::fsync(fd.get());
}

void setSyncHookForTests(SyncHook hook) {
    std::lock_guard lock(syncHookMutex);
    syncHook = std::move(hook);
}

Status moveNoReplace(const fs::path& from, const fs::path& to) {
    int error = renameNoReplace(from, to);
    if (error == 0) {
        const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
        syncFolder(folder);
        if (const fs::path old = from.has_parent_path() ? from.parent_path() : fs::path("."); old != folder)
            syncFolder(old);
        return {};
    }
    if (error == EEXIST || error == ENOTEMPTY) {
        fs::path folder = to.parent_path();
        if (folder.empty()) folder = fs::current_path();
        return std::unexpected(fmt::format("Couldn\u2019t move {}: an item named {} already exists in {}.",
                                           quoted(from), quoted(to), quoted(folder)));
    }
    if (error == EXDEV)
        return std::unexpected(
            fmt::format("Couldn\u2019t move {}: the destination is on another disk.", quoted(from)));
    return std::unexpected(fmt::format("Couldn\u2019t move {}: {}.", quoted(from), reason(error)));
}

std::expected<fs::path, std::string> moveToTrash(const fs::path& requested) {
    auto failure = [&](int error) {
        return std::unexpected(
            fmt::format("Couldn\u2019t move {} to the Trash: {}.", quoted(requested), reason(error)));
    };

    // The item itself (a link is trashed as a link) in its real folder.
    fs::path lexical = fs::absolute(requested).lexically_normal();
    if (lexical.filename().empty()) lexical = lexical.parent_path();
    if (!lexical.has_relative_path()) return failure(EBUSY);
    std::error_code ec;
    fs::path folder = fs::canonical(lexical.parent_path(), ec);
    if (ec) return failure(ec.value());
    const fs::path path = folder / lexical.filename();

    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failure(errno);

    auto place = trashFor(folder, st.st_dev);
    if (!place) return failure(place.error());
    if (path == place->files.parent_path() || place->files.parent_path().string().starts_with(path.string() + "/"))
        return failure(EINVAL);

    std::string recorded = place->topDirectory ? path.lexically_relative(*place->topDirectory).string()
                                               : path.string();
    const std::string info =
        "[Trash Info]\nPath=" + percentEncoded(recorded) + "\nDeletionDate=" + deletionDate() + "\n";

    for (int attempt = 1; attempt < 100000; ++attempt) {
        const std::string name = candidateName(path, attempt);
        const fs::path infoPath = place->info / (name + ".trashinfo");
        const fs::path target = place->files / name;

        // The record comes first and claims the name.
        FileDescriptor fd(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return failure(errno);
        }
        int error = writeAll(fd.get(), info);
        if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
        if (int closeError = fd.close(); error == 0) error = closeError;
        if (error != 0) {
            (void)::unlink(infoPath.c_str());
            return failure(error);
        }

        error = renameNoReplace(path, target);
        if (error == 0) return target;
        (void)::unlink(infoPath.c_str());
        // A leftover without its record holds this name: try the next one.
        if (error == EEXIST || error == ENOTEMPTY) continue;
        return failure(error);
    }
    return failure(EEXIST);
}

}  // namespace tavrel::Files
