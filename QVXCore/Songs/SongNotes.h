#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The notes page of a song: its notes, lyrics and open counts, and typed
// text read into note drafts.
namespace tavrel::SongNotes {

inline constexpr std::int64_t maxNoteLength = 2000;
inline constexpr std::int64_t maxLyricsLength = 20000;

enum class Kind { prod, mix };
inline constexpr Kind allKinds[] = {Kind::prod, Kind::mix};
std::string_view rawValue(Kind kind);
// Exact; none for anything else.
std::optional<Kind> kindFromRawValue(std::string_view raw);
// True only for exactly "mix".
bool namesMix(const std::optional<std::string>& text);

struct Note {
    std::string id;
    Kind kind = Kind::prod;
    std::string text;
    std::optional<double> at;  // seconds into the song
    std::optional<std::string> versionID;
    std::optional<std::int64_t> versionNumber;
    bool done = false;
    platform::WallTime created{};
    bool operator==(const Note&) const = default;
};

struct Lyrics {
    std::string text;
    double updated = 0;  // seconds since 1970
    bool operator==(const Lyrics&) const = default;
};

struct Page {
    std::vector<Note> notes;
    std::optional<Lyrics> lyrics;
    bool operator==(const Page&) const = default;
};

struct Open {
    std::int64_t prod = 0;
    std::int64_t mix = 0;
    std::int64_t total() const { return prod + mix; }
    bool operator==(const Open&) const = default;
};

struct Draft {
    std::string text;
    std::optional<double> at;
    bool operator==(const Draft&) const = default;
};

Open openCounts(const std::vector<Note>& notes);
// Oldest first (input order on ties), split into open and done.
std::pair<std::vector<Note>, std::vector<Note>> openAndDone(const std::vector<Note>& notes);
// Typed or pasted text as notes: one per stamped line when two or more lines
// carry a stamp, else one note (with `at` unless its first line is stamped).
std::vector<Draft> drafts(std::string_view text, std::optional<double> at);
// "[Chorus]": trimmed of blanks, 3 to 40 characters, bracketed, no inner "[".
bool isSectionLabel(std::string_view line);

// JSON. Decoding throws nlohmann::json::exception where a record fails; other
// bad members take their defaults.
Json::Value toJSON(const Note& note);
Note noteFromJSON(const Json::Value& json);
Json::Value toJSON(const Lyrics& lyrics);
Lyrics lyricsFromJSON(const Json::Value& json);
Json::Value toJSON(const Page& page);
Page pageFromJSON(const Json::Value& json);
Json::Value toJSON(const Open& open);
Open openFromJSON(const Json::Value& json);  // never throws on an object's members
Json::Value toJSON(Kind kind);
Kind kindFromJSON(const Json::Value& json);  // throws for any other text

}  // namespace tavrel::SongNotes
