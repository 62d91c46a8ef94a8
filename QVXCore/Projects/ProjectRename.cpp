#include "QVXCore/Projects/ProjectRename.h"

#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace tavrel::ProjectRename {

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
MoveHook beforeMove;  // guarded by hookMutex

void runBeforeMove(const fs::path& from, const fs::path& to) {
    MoveHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = beforeMove;
    }
    if (hook) hook(from, to);
}

bool endsWithSeparator(const fs::path& path) {
    const auto& text = path.native();
    return text.size() > 1 && text.back() == '/';
}

fs::path withoutTrailingSeparators(const fs::path& path) {
    auto text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The same place once "." and ".." and trailing separators are gone.
fs::path standardised(const fs::path& path) { return withoutTrailingSeparators(path.lexically_normal()); }

// What lies at a path itself (a link is not followed); none when nothing.
std::optional<struct stat> itemAt(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool sameItem(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

struct MoveError {
    bool taken = false;       // something is at the destination
    std::string description;  // the file system's own words
};

// Moves unless something is at the destination; the check and the move are
// one step, so nothing that appears meanwhile is ever replaced.
std::optional<MoveError> move(const fs::path& from, const fs::path& to) {
    runBeforeMove(from, to);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
    const int error = errno;
    if (error == EEXIST || error == ENOTEMPTY) return MoveError{true, std::generic_category().message(EEXIST)};
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return MoveError{false, std::generic_category().message(error)};
    // A file system that cannot refuse by itself: the shared helper claims
    // the name first.
    const auto moved = Files::moveNoReplace(from, to);
    if (moved) return std::nullopt;
    return MoveError{itemAt(to).has_value(), moved.error()};
}

std::string couldNotRename(const std::string& description) { return "It could not be renamed: " + description; }

}  // namespace

std::string problem(const Problem& problem) {
    switch (problem.kind) {
        case Problem::Kind::taken: return "\"" + problem.payload + "\" is already in that folder.";
        case Problem::Kind::open:
            return "It's open in " + problem.payload + ". Close it there first, then rename it.";
        case Problem::Kind::failed: return problem.payload;
        case Problem::Kind::empty: return "A name is needed.";
        case Problem::Kind::badCharacter: return "A name can't hold \"/\" or \":\" or start with a dot.";
    }
    return problem.payload;
}

std::expected<std::string, Problem> validName(std::string_view text) {
    auto name = Text::trimmed(text, Text::Trim::whiteSpace);
    if (name.empty()) return std::unexpected(Problem::empty());
    if (name.find_first_of("/:") != std::string::npos || name.starts_with('.'))
        return std::unexpected(Problem::badCharacter());
    return name;
}

fs::path target(const fs::path& project, std::string_view name) {
    const auto plain = withoutTrailingSeparators(project);
    // The extension as the last component carries it: none for a leading
    // dot only, none for a trailing dot.
    auto extension = plain.filename().extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    auto component = std::string(name);
    if (!extension.empty()) component += "." + extension;
    auto destination = plain.parent_path() / component;
    if (endsWithSeparator(project)) destination += "/";
    return destination;
}

std::expected<fs::path, Problem> rename(const fs::path& project, std::string_view newName) {
    const auto name = validName(newName);
    if (!name) return std::unexpected(name.error());
    const auto destination = target(project, *name);
    const auto from = withoutTrailingSeparators(project);
    const auto to = withoutTrailingSeparators(destination);
    if (standardised(to) == standardised(from)) return project;

    const auto component = to.filename().string();
    const bool caseOnly = Text::lowercased(to.native()) == Text::lowercased(from.native());
    if (const auto there = itemAt(to)) {
        // On a volume that ignores case the destination of a case-only
        // rename is the project itself; anything else there is a clash.
        const auto self = itemAt(from);
        if (!caseOnly || !self || !sameItem(*there, *self)) return std::unexpected(Problem::taken(component));
    }

    if (!caseOnly) {
        if (const auto error = move(from, to)) {
            if (error->taken) return std::unexpected(Problem::taken(component));
            return std::unexpected(Problem::failed(couldNotRename(error->description)));
        }
        return destination;
    }

    const auto hiddenName = std::string(temporaryPrefix) + NamingProfile::ID::random().string();
    const auto temporary = from.parent_path() / hiddenName;
    if (const auto error = move(from, temporary))
        return std::unexpected(Problem::failed(couldNotRename(error->description)));
    if (const auto error = move(temporary, to)) {
        // Never leave the project under the hidden name: back to its old one,
        // or say where it is.
        if (move(temporary, from))
            return std::unexpected(Problem::failed(couldNotRename(error->description) +
                                                   ". It is now hidden in its folder as \"" + hiddenName + "\"."));
        if (error->taken) return std::unexpected(Problem::taken(component));
        return std::unexpected(Problem::failed(couldNotRename(error->description)));
    }
    return destination;
}

void setBeforeMoveForTests(MoveHook hook) {
    std::lock_guard lock(hookMutex);
    beforeMove = std::move(hook);
}

}  // namespace tavrel::ProjectRename
