#pragma once

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Notes about a song: time stamps at the start of a line, threads of a first
// note and its answers, and the delivered file a note speaks of.
namespace tavrel::NoteThreads {

struct Note {
    std::string id;
    std::optional<std::string> parent;  // the id this note answers
    double created = 0;                 // only its order counts
    bool operator==(const Note&) const = default;
};

template <class Element>
struct Thread {
    Element first;
    std::vector<Element> answers;
    bool operator==(const Thread&) const = default;
};

// The shared stamp pattern, compiled once; none when it cannot be.
const Text::Regex* stampPattern();

struct Stamp {
    double seconds = 0;
    std::string text;  // what follows the stamp, maybe empty
    bool operator==(const Stamp&) const = default;
};
// A time such as 1:23 or 1:02:03 at the very start of the text.
std::optional<Stamp> readStamp(std::string_view text);
// The text cut at LF, VT, FF, CR, CR LF, NEL, LS and PS, empty pieces dropped.
std::vector<std::string_view> nonEmptyLines(std::string_view text);
// Lines (split at any line break, empty ones dropped) that carry a stamp.
std::int64_t stampedLineCount(std::string_view text);
// "1:23", "59:59", "1:02:03"; negative and non-finite times are "0:00".
std::string timeText(double seconds);

// Lower-cased, everything but letters and numbers made a space, words
// joined by single spaces; a leading number word dropped on request when
// other words follow.
std::string plainName(std::string_view name, bool dropLeadingNumber);
// A "master" or "mix" folder on the path, or "master" in the file name.
bool isMasterOrMix(std::string_view path);

struct Scored {
    std::string path;
    std::int64_t score = 0;
};
// Lower is closer.
std::optional<Scored> nameScore(std::string_view path, std::string_view key);
// Higher is more specific.
std::optional<Scored> wordScore(std::string_view path, const std::set<std::string>& words);

// The delivered audio file a stem name speaks of; without a usable name the
// first lossless master or mix file. Never falls back once a name is usable.
std::optional<std::string> fileForName(const std::optional<std::string>& name, const std::vector<std::string>& files);
// The audio file whose every kept name word the text holds.
std::optional<std::string> fileForText(std::string_view text, const std::vector<std::string>& files);

// Threads as positions into the notes: each opener with its answers, openers
// by creation time (input order on ties), answers likewise.
//
// An answer to an answer belongs to the thread of the first note of its
// chain; a note naming itself, or caught in a cycle of parents, opens a
// thread of its own, so no note is ever left out.
std::vector<std::pair<std::size_t, std::vector<std::size_t>>> threadPositions(const std::vector<Note>& notes);

template <class Element, class NoteOf>
std::vector<Thread<Element>> threads(const std::vector<Element>& elements, NoteOf&& noteOf) {
    std::vector<Note> notes;
    notes.reserve(elements.size());
    for (const auto& element : elements) notes.push_back(noteOf(element));
    std::vector<Thread<Element>> out;
    for (const auto& [opener, answers] : threadPositions(notes)) {
        Thread<Element> thread{elements[opener], {}};
        for (std::size_t answer : answers) thread.answers.push_back(elements[answer]);
        out.push_back(std::move(thread));
    }
    return out;
}

}  // namespace tavrel::NoteThreads
