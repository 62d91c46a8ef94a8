#include "QVXCore/Support/Settings.h"

#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::mutex gSharedMutex;
SettingsStore* gShared = nullptr;
// Every store handed out by shared() lives until the process ends, so a
// reference taken before a reset never dangles.
std::vector<std::unique_ptr<SettingsStore>> gStores;
std::atomic<bool> gCheckMode{false};

fs::path standardFile() { return Places::settingsFolder() / "settings.json"; }

// An exclusive advisory lock on a sibling file for one read-change-write.
// The settings file itself is replaced on every write, so it cannot carry
// the lock.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

std::string quotedName(const fs::path& path) { return "\u201c" + path.filename().string() + "\u201d"; }

// The file is JSON, which holds only UTF-8. Written with U+FFFD in place of a
// bad byte, the setting would read back as another text (a path to nowhere),
// so such a setting is refused instead.
std::optional<std::string> encodingProblem(const std::string& key, const Json::Value& value) {
    if (!Text::isValidUTF8(key)) return "Couldn\u2019t save a setting whose name is not valid UTF-8.";
    try {
        (void)value.dump(-1, ' ', false, Json::Value::error_handler_t::strict);
    } catch (const Json::Value::exception&) {
        return "Couldn\u2019t save the setting \u201c" + key + "\u201d: its text is not valid UTF-8.";
    }
    return std::nullopt;
}

}  // namespace

SettingsStore& SettingsStore::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gStores.push_back(std::make_unique<SettingsStore>(standardFile(), gCheckMode.load()));
        gShared = gStores.back().get();
    }
    return *gShared;
}

void SettingsStore::applyCommandLine(const std::vector<std::string>& arguments) {
    bool check = false;
    for (const auto& argument : arguments)
        if (argument.starts_with("--")) check = true;
    if (!check) return;
    std::lock_guard lock(gSharedMutex);
    gCheckMode = true;
    if (!gShared || !gShared->inMemory()) {
        gStores.push_back(std::make_unique<SettingsStore>(standardFile(), true));
        gShared = gStores.back().get();
    }
}

bool SettingsStore::checkMode() { return gCheckMode.load(); }

void SettingsStore::resetForTests() {
    std::lock_guard lock(gSharedMutex);
    gCheckMode = false;
    gShared = nullptr;
}

SettingsStore::SettingsStore(fs::path file, bool inMemory) : file_(std::move(file)), inMemory_(inMemory) {}

Json::Value SettingsStore::load() const {
    if (auto text = Files::read(file_)) {
        if (auto parsed = Json::parse(*text); parsed && parsed->is_object()) return std::move(*parsed);
    }
    return Json::Value::object();
}

std::optional<Json::Value> SettingsStore::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (inMemory_) {
        auto it = table_.find(key);
        if (it == table_.end()) return std::nullopt;
        return it->second;
    }
    Json::Value all = load();
    auto it = all.find(key);
    if (it == all.end()) return std::nullopt;
    return *it;
}

Files::Status SettingsStore::setValue(const std::string& key, const Json::Value& value) {
    if (auto problem = encodingProblem(key, value)) return std::unexpected(*problem);
    return update(key, &value);
}

Files::Status SettingsStore::remove(const std::string& key) { return update(key, nullptr); }

Files::Status SettingsStore::update(const std::string& key, const Json::Value* value) {
    std::lock_guard lock(mutex_);
    if (inMemory_) {
        if (value) table_[key] = *value;
        else table_.erase(key);
        return {};
    }

    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    FileLock fileLock(fs::path(file_) += ".lock");
    if (fileLock.error() != 0)
        return std::unexpected("Couldn\u2019t change the settings: " +
                               std::generic_category().message(fileLock.error()) + ".");

    // Re-read under the lock so keys other writers set meanwhile are kept.
    Json::Value all = Json::Value::object();
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0) {
        auto text = Files::read(file_);
        if (!text) return std::unexpected("Couldn\u2019t read " + quotedName(file_) + ", so it was left as it is.");
        auto parsed = Json::parse(*text);
        if (parsed && parsed->is_object()) {
            all = std::move(*parsed);
        } else if (!text->empty()) {
            // Unreadable as settings: keep it aside before it is replaced.
            if (auto kept = Files::writeAtomically(fs::path(file_) += ".corrupt", *text); !kept) return kept;
        }
    } else if (errno != ENOENT) {
        return std::unexpected("Couldn\u2019t read " + quotedName(file_) + ": " +
                               std::generic_category().message(errno) + ".");
    }

    if (value) {
        if (auto it = all.find(key); it != all.end() && *it == *value) return {};
        all[key] = *value;
    } else {
        if (all.erase(key) == 0) return {};
    }
    return Files::writeAtomically(file_, Json::dump(all, true) + "\n");
}

std::optional<Json::Value> settingValue(const std::string& key) { return SettingsStore::shared().value(key); }

Files::Status setSettingValue(const std::string& key, const Json::Value& value) {
    return SettingsStore::shared().setValue(key, value);
}

}  // namespace tavrel
