#include "QVXCore/Projects/ProjectLibrary.h"

#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Support/Places.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace tavrel::ProjectLibrary {

namespace {

// Written on the main thread, read by scans on theirs: atomic, so a scan
// that starts while it changes sees one value or the other.
std::atomic<bool> allowed{true};

struct Memory {
    std::mutex lock;
    std::vector<std::string> blocked;
    std::map<std::string, bool> access;
};

Memory& memory() {
    static Memory instance;
    return instance;
}

std::string pathOf(const fs::path& folder) { return ProtectedPlaces::standardised(folder.string()); }

std::optional<ProtectedPlaces::Place> placeOf(const std::string& path) {
    return ProtectedPlaces::root(path, Places::home().string());
}

// Under the memory's lock: the place reads, and every refusal of the same
// folder or the same place goes.
void markReadable(Memory& state, const std::string& path, const std::optional<ProtectedPlaces::Place>& place) {
    if (place) state.access[place->root] = true;
    if (state.blocked.empty()) return;
    std::erase_if(state.blocked, [&](const std::string& entry) {
        if (entry == path) return true;
        if (!place) return false;
        const auto other = placeOf(entry);
        return other && other->root == place->root;
    });
}

}  // namespace

bool protectedPlacesAllowed() { return allowed.load(); }
void setProtectedPlacesAllowed(bool value) { allowed.store(value); }

std::vector<fs::path> quietRoots(const std::vector<fs::path>& roots) {
    if (allowed.load()) return roots;
    std::vector<fs::path> quiet;
    for (const auto& root : roots) {
        std::error_code error;
        fs::path absolute = fs::absolute(root, error);
        if (error) absolute = root;
        // Every kind of place asks the user first, a volume other than the
        // start-up disk included; root() already counts that one as none.
        if (!placeOf(pathOf(absolute))) quiet.push_back(root);
    }
    return quiet;
}

void noteRefused(const fs::path& folder) {
    const std::string path = pathOf(folder);
    Memory& state = memory();
    std::lock_guard guard(state.lock);
    if (std::ranges::find(state.blocked, path) == state.blocked.end()) state.blocked.push_back(path);
    if (const auto place = placeOf(path)) state.access[place->root] = false;
}

void noteReadable(const fs::path& folder) {
    const std::string path = pathOf(folder);
    const auto place = placeOf(path);
    Memory& state = memory();
    std::lock_guard guard(state.lock);
    markReadable(state, path, place);
}

int recheckBlockedFolders() {
    Memory& state = memory();
    std::vector<std::string> copy;
    {
        std::lock_guard guard(state.lock);
        copy = state.blocked;
    }
    int readable = 0;
    for (const auto& path : copy) {
        if (!list(path)) continue;
        const auto place = placeOf(path);
        std::lock_guard guard(state.lock);
        markReadable(state, path, place);
        ++readable;
    }
    return readable;
}

std::vector<std::string> blockedFolders() {
    std::lock_guard guard(memory().lock);
    return memory().blocked;
}

std::map<std::string, bool> placeAccess() {
    std::lock_guard guard(memory().lock);
    return memory().access;
}

void resetPlacesForTests() {
    allowed.store(true);
    std::lock_guard guard(memory().lock);
    memory().blocked.clear();
    memory().access.clear();
}

}  // namespace tavrel::ProjectLibrary
