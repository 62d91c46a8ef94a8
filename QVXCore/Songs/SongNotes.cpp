#include "QVXCore/Songs/SongNotes.h"

#include "QVXCore/Songs/NoteThreads.h"
#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/UnixTime.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <numeric>

namespace tavrel::SongNotes {

std::string_view rawValue(Kind kind) { return kind == Kind::mix ? "mix" : "prod"; }

std::optional<Kind> kindFromRawValue(std::string_view raw) {
    if (raw == "prod") return Kind::prod;
    if (raw == "mix") return Kind::mix;
    return std::nullopt;
}

bool namesMix(const std::optional<std::string>& text) { return text && *text == "mix"; }

Open openCounts(const std::vector<Note>& notes) {
    Open open;
    for (const auto& note : notes) {
        if (note.done) continue;
        (note.kind == Kind::prod ? open.prod : open.mix) += 1;
    }
    return open;
}

std::pair<std::vector<Note>, std::vector<Note>> openAndDone(const std::vector<Note>& notes) {
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].created < notes[b].created; });
    std::pair<std::vector<Note>, std::vector<Note>> out;
    for (std::size_t k : order) (notes[k].done ? out.second : out.first).push_back(notes[k]);
    return out;
}

namespace {

std::string trimmedAll(std::string_view text) { return Text::trimmed(text, Text::Trim::whiteSpace); }

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out += '\n';
        out += piece;
    }
    return out;
}

}  // namespace

std::vector<Draft> drafts(std::string_view text, std::optional<double> at) {
    const auto lines = NoteThreads::nonEmptyLines(text);
    std::size_t stamped = 0;
    for (auto line : lines)
        if (NoteThreads::readStamp(line)) ++stamped;

    std::vector<Draft> out;
    if (stamped >= 2) {
        std::vector<std::string> preamble;
        for (auto line : lines) {
            if (auto stamp = NoteThreads::readStamp(line)) {
                out.push_back({stamp->text, stamp->seconds});
                continue;
            }
            const std::string piece = trimmedAll(line);
            if (piece.empty()) continue;
            if (out.empty()) {
                preamble.push_back(piece);
            } else {
                auto& last = out.back().text;
                if (!last.empty()) last += '\n';
                last += piece;
            }
        }
        if (!preamble.empty()) out.insert(out.begin(), Draft{joined(preamble), std::nullopt});
        return out;
    }

    const std::string whole = trimmedAll(text);
    if (whole.empty()) return out;
    std::size_t first = 0;
    while (first < lines.size() && trimmedAll(lines[first]).empty()) ++first;
    const auto stamp = first < lines.size() ? NoteThreads::readStamp(lines[first]) : std::nullopt;
    if (!stamp) {
        out.push_back({whole, at});
        return out;
    }
    std::vector<std::string> pieces;
    if (!stamp->text.empty()) pieces.push_back(stamp->text);
    for (std::size_t k = first + 1; k < lines.size(); ++k)
        if (std::string piece = trimmedAll(lines[k]); !piece.empty()) pieces.push_back(std::move(piece));
    out.push_back({joined(pieces), stamp->seconds});
    return out;
}

bool isSectionLabel(std::string_view line) {
    const std::string trimmed = Text::trimmed(line, Text::Trim::spacesAndTabs);
    const std::size_t count = Text::characterCount(trimmed);
    if (count < 3 || count > 40) return false;
    if (trimmed.front() != '[' || trimmed.back() != ']') return false;
    return trimmed.substr(1, trimmed.size() - 2).find('[') == std::string::npos;
}

Json::Value toJSON(Kind kind) { return std::string(rawValue(kind)); }

Kind kindFromJSON(const Json::Value& json) {
    if (json.is_string())
        if (auto kind = kindFromRawValue(json.get<std::string>())) return *kind;
    throw SongJson::DecodeError("kind");
}

Json::Value toJSON(const Note& note) {
    Json::Value json = Json::Value::object();
    json["id"] = note.id;
    json["kind"] = std::string(rawValue(note.kind));
    json["text"] = note.text;
    json["at"] = note.at ? Json::Value(*note.at) : Json::Value(nullptr);
    json["version_id"] = note.versionID ? Json::Value(*note.versionID) : Json::Value(nullptr);
    json["version_number"] = note.versionNumber ? Json::Value(*note.versionNumber) : Json::Value(nullptr);
    json["done"] = note.done;
    json["created_at"] = UnixTime::seconds(note.created);
    return json;
}

Note noteFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "note");
    Note note;
    note.id = SongJson::requiredString(json, "id");
    if (auto raw = SongJson::string(json, "kind"))
        note.kind = kindFromRawValue(*raw).value_or(Kind::prod);
    note.text = SongJson::optionalString(json, "text").value_or("");
    note.at = SongJson::number(json, "at");
    note.versionID = SongJson::string(json, "version_id");
    note.versionNumber = SongJson::integer(json, "version_number");
    if (auto done = SongJson::boolean(json, "done")) note.done = *done;
    else if (auto number = SongJson::integer(json, "done")) note.done = *number != 0;
    note.created = UnixTime::date(SongJson::number(json, "created_at").value_or(0));
    return note;
}

Json::Value toJSON(const Lyrics& lyrics) { return {{"text", lyrics.text}, {"updated_at", lyrics.updated}}; }

Lyrics lyricsFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "lyrics");
    return {SongJson::requiredString(json, "text"), SongJson::requiredNumber(json, "updated_at")};
}

Json::Value toJSON(const Page& page) {
    Json::Value json = Json::Value::object();
    Json::Value notes = Json::Value::array();
    for (const auto& note : page.notes) notes.push_back(toJSON(note));
    json["notes"] = std::move(notes);
    if (page.lyrics) json["lyrics"] = toJSON(*page.lyrics);
    return json;
}

Page pageFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "page");
    Page page;
    if (const auto* notes = SongJson::member(json, "notes")) {
        if (!notes->is_array()) throw SongJson::DecodeError("notes");
        for (const auto& note : *notes) page.notes.push_back(noteFromJSON(note));
    }
    if (const auto* lyrics = SongJson::member(json, "lyrics")) page.lyrics = lyricsFromJSON(*lyrics);
    return page;
}

Json::Value toJSON(const Open& open) { return {{"prod", open.prod}, {"mix", open.mix}}; }

Open openFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "open notes");
    return {SongJson::integer(json, "prod").value_or(0), SongJson::integer(json, "mix").value_or(0)};
}

}  // namespace tavrel::SongNotes
