#include "main/Remover.h"

#include "main/Clock.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tavrel::uninstaller {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string text(int error) { return std::strerror(error); }

bool under(const fs::path& path, const fs::path& folder) {
    return path.string().starts_with(folder.lexically_normal().string() + "/");
}

// The folder holding `item` (opened without following a final link) and
// the item's name in it.
struct Parent {
    Descriptor folder;
    fs::path path;
    std::string name;
};

std::optional<Parent> openParent(const fs::path& item, int& error) {
    fs::path lexical = fs::absolute(item).lexically_normal();
    if (lexical.filename().empty()) lexical = lexical.parent_path();
    if (!lexical.has_relative_path()) {
        error = EBUSY;
        return std::nullopt;
    }
    Descriptor fd(::open(lexical.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        error = errno;
        return std::nullopt;
    }
    return Parent{std::move(fd), lexical.parent_path(), lexical.filename().string()};
}

int makeFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string percentEncoded(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string deletionDate() {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

std::string trashName(const std::string& name, int attempt) {
    if (attempt == 1) return name;
    const fs::path original(name);
    std::string stem = original.stem().string(), extension = original.extension().string();
    if (stem.empty()) std::swap(stem, extension);
    return stem + " " + std::to_string(attempt) + extension;
}

int pidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

bool hasEnded(int pidfd) {
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// The program a process runs, as /proc shows it.
std::optional<fs::path> executable(const fs::path& process) {
    char buffer[4096];
    ssize_t length = ::readlink((process / "exe").c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return std::nullopt;
    std::string path(buffer, std::size_t(length));
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return fs::path(path);
}

bool sayQuit(const fs::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size());
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    constexpr std::string_view message = "quit";
    return ::send(fd.get(), message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
}

const SecretSchema* signInSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.oskiva.tavrel.SignIn";
        // Items are matched by service alone, whoever stored them.
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

}  // namespace

void SecretServiceKeyring::clear(std::string_view service) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    // The flag outlives a reply that never comes.
    auto* done = new bool(false);
    const std::string name(service);
    secret_password_clear(
        signInSchema(), cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            secret_password_clear_finish(result, &error);
            g_clear_error(&error);
            *static_cast<bool*>(data) = true;
        },
        done, "service", name.c_str(), nullptr);
    auto& time = clock();
    const auto deadline = time.now() + std::chrono::seconds(15);
    while (!*done && time.now() < deadline) {
        if (!g_main_context_iteration(context, FALSE)) time.sleep(Seconds(0.05));
    }
    if (!*done) {
        g_cancellable_cancel(cancellable);
        for (int turn = 0; !*done && turn < 1000; ++turn) g_main_context_iteration(context, FALSE);
    }
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    if (*done) {
        delete done;
        g_main_context_unref(context);
    }
}

namespace Remover {

std::vector<fs::path> applicationSockets() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temporary = std::getenv("TMPDIR");
    fs::path folder = runtime && *runtime ? fs::path(runtime)
                      : temporary && *temporary ? fs::path(temporary)
                                                : fs::path("/tmp");
    const std::string uid = std::to_string(::getuid());
    return {folder / ("tavrel-" + uid + ".socket"), folder / ("brisolt-" + uid + ".socket")};
}

bool quitTavrel(const QuitOptions& options) {
    std::vector<Descriptor> running;
    std::vector<pid_t> pids;
    std::error_code ec;
    for (fs::directory_iterator it(options.procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        auto program = executable(it->path());
        if (!program || !std::ranges::any_of(options.installs, [&](const fs::path& i) { return under(*program, i); }))
            continue;
        const pid_t pid = pid_t(std::stol(name));
        Descriptor pidfd(pidfdOpen(pid));
        if (!pidfd) continue;  // already gone
        running.push_back(std::move(pidfd));
        pids.push_back(pid);
    }
    if (running.empty()) return true;

    bool answered = false;
    for (const auto& socket : options.sockets.empty() ? applicationSockets() : options.sockets)
        answered = sayQuit(socket) || answered;
    // The application treats SIGTERM as Quit too; never more than that.
    if (!answered)
        for (const auto& pidfd : running) (void)::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGTERM, nullptr, 0);

    auto allEnded = [&] { return std::ranges::all_of(running, [](const Descriptor& fd) { return hasEnded(fd.get()); }); };
    auto& time = clock();
    const auto deadline = time.now() + std::chrono::seconds(12);
    while (time.now() < deadline) {
        if (allEnded()) return true;
        time.sleep(Seconds(0.2));
    }
    return allEnded();
}

void forgetSignIn(Keyring& keyring) {
    for (auto service : keychainServices) keyring.clear(service);
}

bool gioRecycle(const fs::path& item) {
    GFile* file = g_file_new_for_path(item.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(file);
    return trashed;
}

int moveToTrash(const fs::path& item, const Folders& folders) {
    int error = 0;
    auto parent = openParent(item, error);
    if (!parent) return error;
    struct stat st {};
    if (::fstatat(parent->folder.get(), parent->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;

    const fs::path homeTrash = folders.dataHome / "Trash";
    std::error_code ec;
    fs::create_directories(folders.dataHome, ec);
    if (int e = makeFolder(homeTrash)) return e;
    struct stat homeStat {};
    if (::stat(homeTrash.c_str(), &homeStat) != 0) return errno;
    fs::path trash = homeTrash;
    std::optional<fs::path> top;
    if (homeStat.st_dev != st.st_dev) {
        // Another file system keeps its own trash at the top of its mount.
        fs::path folder = parent->path;
        while (folder.has_relative_path()) {
            struct stat up {};
            if (::stat(folder.parent_path().c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
            folder = folder.parent_path();
        }
        top = folder;
        const std::string uid = std::to_string(::getuid());
        struct stat shared {};
        const fs::path sharedTrash = folder / ".Trash";
        if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
            makeFolder(sharedTrash / uid) == 0) {
            trash = sharedTrash / uid;
        } else {
            trash = folder / (".Trash-" + uid);
            if (int e = makeFolder(trash)) return e;
        }
    }
    if (int e = makeFolder(trash / "files")) return e;
    if (int e = makeFolder(trash / "info")) return e;
    const fs::path path = parent->path / parent->name;
    if (under(trash, path) || trash == path) return EINVAL;
    Descriptor files(::open((trash / "files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files) return errno;

    const std::string recorded = top ? path.lexically_relative(*top).string() : path.string();
    const std::string info = "[Trash Info]\nPath=" + percentEncoded(recorded) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt < 100000; ++attempt) {
        const std::string name = trashName(parent->name, attempt);
        const fs::path infoPath = trash / "info" / (name + ".trashinfo");
        // The record comes first and claims the name.
        Descriptor record(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!record) {
            if (errno == EEXIST) continue;
            return errno;
        }
        int e = ::write(record.get(), info.data(), info.size()) == ssize_t(info.size()) ? 0 : (errno ? errno : EIO);
        if (e == 0 && ::fsync(record.get()) != 0) e = errno;
        if (e == 0 &&
            ::renameat2(parent->folder.get(), parent->name.c_str(), files.get(), name.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (e == 0) e = errno;
        (void)::unlink(infoPath.c_str());
        if (e == EEXIST || e == ENOTEMPTY) continue;  // a leftover without its record
        return e;
    }
    return EEXIST;
}

std::vector<Failure> move(const std::vector<fs::path>& items, const std::optional<fs::path>& into,
                          const Folders& folders, const Recycle& recycle) {
    std::vector<Failure> failures;
    for (const auto& item : items) {
        struct stat st {};
        if (::lstat(item.c_str(), &st) != 0) continue;  // already gone
        if (!into) {
            const int error = moveToTrash(item, folders);
            if (error == 0 || error == ENOENT || (recycle && recycle(item))) continue;
            failures.emplace_back(item, text(error));
            continue;
        }
        std::error_code ec;
        fs::create_directories(*into, ec);
        struct stat folderStat {};
        if (!ec && ::stat(into->c_str(), &folderStat) == 0 && !S_ISDIR(folderStat.st_mode))
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) {
            failures.emplace_back(item, text(ec.value()));
            continue;
        }
        int error = 0;
        auto parent = openParent(item, error);
        Descriptor folder(parent ? ::open(into->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
        if (parent && !folder) error = errno;
        for (int number = 1; parent && folder; ++number) {
            const std::string name =
                number == 1 ? parent->name : std::to_string(number) + " " + parent->name;
            if (::renameat2(parent->folder.get(), parent->name.c_str(), folder.get(), name.c_str(),
                            RENAME_NOREPLACE) == 0) {
                error = 0;
                break;
            }
            error = errno;
            if (error != EEXIST) break;
        }
        if (error == ENOENT) continue;
        if (error != 0) failures.emplace_back(item, text(error));
    }
    return failures;
}

}  // namespace Remover

}  // namespace tavrel::uninstaller
