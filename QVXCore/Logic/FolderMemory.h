#pragma once

#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Organise/StackMembers.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

class TrackListSurface;

// What Logic's track stacks held the last time they were opened, per
// project, kept for as long as Logic's undo title says nothing changed.
// Nothing is written to disk. Both tables sit behind one process-wide lock,
// held for each whole operation and never while Logic is driven.
namespace FolderMemory {

// Entry key (see entryKey) to a stack's member rows, in list order.
using Folders = std::map<std::string, std::vector<ListRow>>;

// One project's remembered stacks.
struct Book {
    std::optional<std::string> undo;  // Logic's undo title when written
    Folders folders;
    std::set<int> withContent;  // tracks the last scan found to hold content

    bool operator==(const Book&) const = default;
};

// The members computed for one row signature.
struct Members {
    std::vector<std::string> list;  // the row signature
    std::string undo;
    StackMembers::Map members;

    bool operator==(const Members&) const = default;
};

// The project's book, only when both titles are known and equal and, where
// the session knows the idle time, nobody has touched the machine since the
// book was written (member names hidden in a shut stack cannot be checked
// any other way). Otherwise the book is dropped and none is returned.
std::optional<Book> recall(const std::string& key, const std::optional<std::string>& undo);

// "12|Drums|13-18": the stack's number, its name, the first member number
// and the number one past the last.
std::string entryKey(const ListRow& stack, int first, int end);

// The remembered member rows of the stack, only when they are numbered
// exactly first ... end - 1; every row comes back off screen.
std::optional<std::vector<ListRow>> memberRows(const Folders& folders, const ListRow& stack, int first, int end);

// With a title and at least one entry the book is (re)written, keeping the
// content set when the old book had the same title; otherwise it is dropped.
void store(const std::string& key, const std::optional<std::string>& undo, Folders folders);

// The book's content set; empty without a book.
std::set<int> contentSet(const std::string& key);
// Replaces the book's content set; nothing without a book.
void setContentSet(const std::string& key, std::set<int> tracks);

// Per row: "12/Drums" for a stack, "13:Kick" for any other row.
std::vector<std::string> signature(const std::vector<ListRow>& rows);

// Empties both tables. Every operation that changes a session calls it.
void forgetAll();

// Where stack members come from when the memory does not apply; normally
// StackMembers::read. May open and shut stacks.
using MembersSource = std::function<StackMembers::Result(TrackListSurface&)>;

// The members of each stack for the rows with this signature: the
// remembered answer while the key's undo title is unchanged, else the
// source's. A failed computation is handed back and stores nothing.
StackMembers::Result stackMembers(TrackListSurface& surface, const MembersSource& source,
                                  const std::optional<std::string>& key,
                                  const std::vector<std::string>& rowSignature);

// Tests only: what is held for a key.
std::optional<Book> peekBook(const std::string& key);
std::optional<Members> peekMembers(const std::string& key);

}  // namespace FolderMemory
}  // namespace tavrel
