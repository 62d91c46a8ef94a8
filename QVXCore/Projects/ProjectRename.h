#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavrel {

// Gives a project (a bundle folder or a file) a new name in its own folder,
// keeping its extension. Never replaces anything: the check for a clash and
// the move are one step. A change of letter case only goes through a hidden
// temporary name, so that it sticks on volumes that ignore case. Keeps no
// state; may run on any thread.
namespace ProjectRename {

// Why a rename did not happen; problem() words it.
struct Problem {
    enum class Kind {
        taken,         // payload: the new last path component
        open,          // payload: the display name of the DAW that has it open
        failed,        // payload: a finished sentence
        empty,
        badCharacter,
    };
    Kind kind = Kind::empty;
    std::string payload;

    static Problem taken(std::string component) { return {Kind::taken, std::move(component)}; }
    static Problem open(std::string daw) { return {Kind::open, std::move(daw)}; }
    static Problem failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }
    static Problem empty() { return {Kind::empty, {}}; }
    static Problem badCharacter() { return {Kind::badCharacter, {}}; }

    bool operator==(const Problem&) const = default;
};

// The problem's one sentence for the user.
std::string problem(const Problem& problem);

// The typed name trimmed of white space and line breaks at both ends;
// `empty` when nothing is left, `badCharacter` when it holds "/" or ":" or
// begins with a dot.
std::expected<std::string, Problem> validName(std::string_view text);

// The project's parent folder + name + the project's extension (none when
// the project has none); ends in a separator exactly when the project's
// path does.
std::filesystem::path target(const std::filesystem::path& project, std::string_view name);

// Renames the project and gives its new path; its own path when the name is
// the one it has. Name problems and clashes are refused before anything
// moves. When the second step of a case-only rename fails the project is
// moved back; should that fail too, the sentence says where it is.
std::expected<std::filesystem::path, Problem> rename(const std::filesystem::path& project, std::string_view newName);

// The hidden name a case-only rename passes through: this prefix and a new
// UUID in upper-case hexadecimal.
inline constexpr std::string_view temporaryPrefix = ".tavrel-rename-";

// Tests: runs just before each move, given its two paths, to stand in for
// another program changing the folder meanwhile. Empty to remove.
using MoveHook = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
void setBeforeMoveForTests(MoveHook hook);

}  // namespace ProjectRename
}  // namespace tavrel
