#include "QVXCore/Logic/FolderMemory.h"

#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <fmt/format.h>

#include <mutex>

namespace tavrel::FolderMemory {
namespace {

struct Written {
    Book book;
    platform::MonoTime at;
};

struct Tables {
    std::mutex mutex;
    std::map<std::string, Written> books;
    std::map<std::string, Members> members;
};

Tables& tables() {
    static Tables instance;
    return instance;
}

// An equal undo title only says that the latest undoable action has the same
// name. Opening a stack, renaming a track in it and shutting it again leaves
// Logic showing exactly the title our own clicks left, and the renamed row is
// hidden again, so nothing on screen gives it away. Our own changes forget
// every book; for the user's, the witness is that no key or mouse input
// reached the machine after the book was written. Where the session cannot
// tell the idle time, the forgetting has to do.
bool untouchedSince(platform::MonoTime written, std::optional<double> idleSeconds) {
    if (!idleSeconds) return true;
    const double age = platform::Seconds(platform::clock().monotonicNow() - written).count();
    return *idleSeconds > age;
}

}  // namespace

std::optional<Book> recall(const std::string& key, const std::optional<std::string>& undo) {
    // Asked before the lock: the session is a platform service of its own.
    const auto idle = platform::userSession().secondsSinceLastInput();
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.books.find(key);
    if (it == t.books.end()) return std::nullopt;
    const Book& book = it->second.book;
    if (undo && book.undo && *undo == *book.undo && untouchedSince(it->second.at, idle)) return book;
    t.books.erase(it);
    return std::nullopt;
}

std::string entryKey(const ListRow& stack, int first, int end) {
    return fmt::format("{}|{}|{}-{}", stack.number, stack.name, first, end);
}

std::optional<std::vector<ListRow>> memberRows(const Folders& folders, const ListRow& stack, int first, int end) {
    const auto it = folders.find(entryKey(stack, first, end));
    if (it == folders.end()) return std::nullopt;
    const auto& rows = it->second;
    if (end - first != static_cast<int>(rows.size())) return std::nullopt;
    std::vector<ListRow> result;
    result.reserve(rows.size());
    int expected = first;
    for (const auto& row : rows) {
        if (row.number != expected++) return std::nullopt;
        result.push_back(row);
        result.back().onScreen = false;
    }
    return result;
}

void store(const std::string& key, const std::optional<std::string>& undo, Folders folders) {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    const auto old = t.books.find(key);
    if (!undo || folders.empty()) {
        if (old != t.books.end()) t.books.erase(old);
        return;
    }
    std::set<int> withContent;
    if (old != t.books.end() && old->second.book.undo == undo) withContent = std::move(old->second.book.withContent);
    t.books.insert_or_assign(key, Written{Book{undo, std::move(folders), std::move(withContent)},
                                          platform::clock().monotonicNow()});
}

std::set<int> contentSet(const std::string& key) {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.books.find(key);
    return it == t.books.end() ? std::set<int>{} : it->second.book.withContent;
}

void setContentSet(const std::string& key, std::set<int> tracks) {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.books.find(key);
    if (it != t.books.end()) it->second.book.withContent = std::move(tracks);
}

std::vector<std::string> signature(const std::vector<ListRow>& rows) {
    std::vector<std::string> result;
    result.reserve(rows.size());
    for (const auto& row : rows) result.push_back(fmt::format("{}{}{}", row.number, row.isFolder ? "/" : ":", row.name));
    return result;
}

void forgetAll() {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    t.books.clear();
    t.members.clear();
}

StackMembers::Result stackMembers(TrackListSurface& surface, const MembersSource& source,
                                  const std::optional<std::string>& key,
                                  const std::vector<std::string>& rowSignature) {
    std::optional<std::string> before;
    if (key) {
        before = surface.undoTitle();
        if (before) {
            auto& t = tables();
            std::lock_guard lock(t.mutex);
            const auto it = t.members.find(*key);
            if (it != t.members.end() && it->second.list == rowSignature && it->second.undo == *before)
                return {it->second.members, std::nullopt};
        }
    }

    auto result = source(surface);
    if (!key || !result.ok()) return result;

    // Our own clicks leave the stack title behind; without them the title
    // must not have moved while the members were computed.
    std::optional<std::string> title = TrackListReader::waitForUndoTitle(surface);
    if (!title) {
        const auto now = surface.undoTitle();
        if (now && before && *now == *before) title = now;
    }
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    if (title)
        t.members.insert_or_assign(*key, Members{rowSignature, *title, result.members});
    else
        t.members.erase(*key);
    return result;
}

std::optional<Book> peekBook(const std::string& key) {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.books.find(key);
    if (it == t.books.end()) return std::nullopt;
    return it->second.book;
}

std::optional<Members> peekMembers(const std::string& key) {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.members.find(key);
    if (it == t.members.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrel::FolderMemory
