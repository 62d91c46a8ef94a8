#include "QVXCore/Backup/OskivaDrive.h"

#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/UnixTime.h"
#include "QVXCore/Support/Text.h"

#include <map>
#include <set>
#include <unordered_map>

namespace tavrel::OskivaDrive {

namespace {

using SongJson::DecodeError;

Json::Value orNull(const std::optional<std::string>& text) { return text ? Json::Value(*text) : Json::Value(nullptr); }

// Absent or null gives none; another type fails the record.
std::optional<double> strictOptionalNumber(const Json::Value& json, const char* key) {
    const auto* value = SongJson::member(json, key);
    if (!value) return std::nullopt;
    if (auto number = SongJson::number(*value)) return number;
    throw DecodeError(key);
}

template <class T, class Read>
std::vector<T> arrayOf(const Json::Value& json, const char* key, Read read) {
    std::vector<T> out;
    const auto* value = SongJson::member(json, key);
    if (!value) return out;
    if (!value->is_array()) throw DecodeError(key);
    for (const auto& element : *value) out.push_back(read(element));
    return out;
}

template <class Versions>
const Version* newest(const Versions& versions, std::optional<std::int64_t> below) {
    const Version* best = nullptr;
    for (const auto& version : versions) {
        if (below && version.number >= *below) continue;
        if (!best || version.number > best->number) best = &version;
    }
    return best;
}

}  // namespace

std::string_view rawValue(Storage storage) {
    switch (storage) {
    case Storage::dropbox: return "dropbox";
    case Storage::googleDrive: return "googleDrive";
    case Storage::oskiva: break;
    }
    return "oskiva";
}

std::optional<Storage> storageFromRawValue(std::string_view raw) {
    for (auto storage : {Storage::oskiva, Storage::dropbox, Storage::googleDrive})
        if (rawValue(storage) == raw) return storage;
    return std::nullopt;
}

std::string_view title(Storage storage) {
    switch (storage) {
    case Storage::dropbox: return "Dropbox";
    case Storage::googleDrive: return "Google Drive";
    case Storage::oskiva: break;
    }
    return "Oskiva";
}

const Version* Song::latestVersion() const { return newest(versions, std::nullopt); }

const Version* Song::versionBefore(const Version& version) const { return newest(versions, version.number); }

StoredBytes storedBytes(const std::vector<Song>& songs) {
    std::int64_t total = 0;
    std::unordered_map<std::string, std::int64_t> byHash;
    for (const auto& song : songs)
        for (const auto& version : song.versions)
            for (const auto& file : version.files) {
                total += file.bytes;
                byHash[file.hash] = file.bytes;
            }
    std::int64_t stored = 0;
    for (const auto& [hash, bytes] : byHash) stored += bytes;
    return {stored, total - stored};
}

Json::Value toJSON(const File& file) {
    return {{"name", file.name},
            {"hash", file.hash},
            {"bytes", file.bytes},
            {"kind", std::string(rawValue(file.kind))},
            {"cloud_path", orNull(file.cloudPath)}};
}

File fileFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "file");
    File file;
    file.name = SongJson::requiredString(json, "name");
    file.hash = SongJson::requiredString(json, "hash");
    file.bytes = SongJson::requiredInteger(json, "bytes");
    if (auto raw = SongJson::string(json, "kind")) file.kind = fileKindFromRawValue(*raw).value_or(File::Kind::other);
    file.cloudPath = SongJson::optionalString(json, "cloud_path");
    return file;
}

Json::Value toJSON(const Listen& listen) {
    return {{"who", listen.who}, {"times", listen.times}, {"last", Json::toReferenceSeconds(listen.last)}};
}

Listen listenFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "listen");
    return {SongJson::requiredString(json, "who"), SongJson::requiredInteger(json, "times"),
            Json::fromReferenceSeconds(SongJson::requiredNumber(json, "last"))};
}

Json::Value toJSON(const Version& version) {
    Json::Value json = {{"id", version.id}, {"number", version.number}, {"created_at", UnixTime::seconds(version.made)}};
    Json::Value files = Json::Value::array(), listens = Json::Value::array();
    for (const auto& file : version.files) files.push_back(toJSON(file));
    for (const auto& listen : version.listens) listens.push_back(toJSON(listen));
    json["files"] = std::move(files);
    json["listens"] = std::move(listens);
    json["to_do"] = version.toDo;
    Json::setOptional(json, "from", version.from);
    return json;
}

Version versionFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "version");
    Version version;
    version.id = SongJson::requiredString(json, "id");
    version.number = SongJson::requiredInteger(json, "number");
    version.made = UnixTime::date(strictOptionalNumber(json, "created_at").value_or(0));
    version.files = arrayOf<File>(json, "files", fileFromJSON);
    try {
        version.listens = arrayOf<Listen>(json, "listens", listenFromJSON);
    } catch (const DecodeError&) {
        version.listens.clear();  // one bad listen empties the listens, nothing more
    }
    version.toDo = SongJson::integer(json, "to_do").value_or(0);
    version.from = SongJson::optionalString(json, "from");
    return version;
}

Json::Value toJSON(const Song& song) {
    Json::Value json = Json::Value::object();
    json["id"] = song.id;
    json["title"] = song.title;
    json["daw"] = song.daw;
    json["tempo"] = song.tempo ? Json::Value(*song.tempo) : Json::Value(nullptr);
    json["key"] = orNull(song.key);
    json["storage"] = std::string(rawValue(song.storage));
    json["people"] = song.people;
    Json::Value versions = Json::Value::array();
    for (const auto& version : song.versions) versions.push_back(toJSON(version));
    json["versions"] = std::move(versions);
    if (song.projectKept) json["project_kept"] = UnixTime::seconds(*song.projectKept);
    if (song.updated) json["updated_at"] = UnixTime::seconds(*song.updated);
    json["open_notes"] = SongNotes::toJSON(song.openNotes);
    json["has_lyrics"] = song.hasLyrics;
    Json::setOptional(json, "project_key", song.projectKey);
    if (song.split) json["split"] = toJSON(*song.split);
    return json;
}

Song songFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "song");
    Song song;
    song.id = SongJson::requiredString(json, "id");
    song.title = SongJson::requiredString(json, "title");
    song.daw = SongJson::optionalString(json, "daw").value_or("");
    song.tempo = SongJson::number(json, "tempo");
    song.key = SongJson::string(json, "key");
    if (auto raw = SongJson::string(json, "storage")) song.storage = storageFromRawValue(*raw).value_or(Storage::oskiva);
    if (const auto* people = SongJson::member(json, "people"); people && people->is_array()) {
        bool allText = true;
        for (const auto& person : *people) allText = allText && person.is_string();
        if (allText)
            for (const auto& person : *people) song.people.push_back(person.get<std::string>());
    }
    song.versions = arrayOf<Version>(json, "versions", versionFromJSON);
    if (auto seconds = SongJson::number(json, "project_kept")) song.projectKept = UnixTime::date(*seconds);
    if (auto seconds = SongJson::number(json, "updated_at")) song.updated = UnixTime::date(*seconds);
    if (const auto* open = SongJson::member(json, "open_notes")) {
        try {
            song.openNotes = SongNotes::openFromJSON(*open);
        } catch (const DecodeError&) {
        }
    }
    if (auto flag = SongJson::boolean(json, "has_lyrics")) song.hasLyrics = *flag;
    else if (auto number = SongJson::integer(json, "has_lyrics")) song.hasLyrics = *number != 0;
    song.projectKey = SongJson::string(json, "project_key");
    if (const auto* split = SongJson::member(json, "split")) {
        try {
            song.split = splitSummaryFromJSON(*split);
        } catch (const DecodeError&) {
        }
    }
    return song;
}

Json::Value toJSON(const Usage& usage) { return {{"bytes", usage.bytes}, {"quota", usage.quota}}; }

Usage usageFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "usage");
    return {SongJson::requiredInteger(json, "bytes"), SongJson::requiredInteger(json, "quota")};
}

Json::Value toJSON(const Listing& listing) {
    Json::Value songs = Json::Value::array();
    for (const auto& song : listing.songs) songs.push_back(toJSON(song));
    return {{"songs", std::move(songs)}, {"usage", toJSON(listing.usage)}};
}

Listing listingFromJSON(const Json::Value& json) {
    SongJson::requireObject(json, "listing");
    const auto* songs = SongJson::member(json, "songs");
    if (!songs || !songs->is_array()) throw DecodeError("songs");
    const auto* usage = SongJson::member(json, "usage");
    if (!usage) throw DecodeError("usage");
    Listing listing;
    for (const auto& song : *songs) listing.songs.push_back(songFromJSON(song));
    listing.usage = usageFromJSON(*usage);
    return listing;
}

std::string nameKey(std::string_view name) {
    std::string stem(name);
    // The last path component's final dot and what follows it.
    const auto slash = stem.rfind('/');
    const auto dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot != (slash == std::string::npos ? 0 : slash + 1))
        stem.erase(dot);
    std::string out, piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!out.empty()) out += ' ';
        out += piece;
        piece.clear();
    };
    for (char c : Text::lowercased(stem)) {
        if (c == ' ' || c == '_' || c == '-') flush();
        else piece.push_back(c);
    }
    flush();
    return out;
}

Change Change::between(const std::vector<File>& older, const std::vector<File>& newer) {
    std::map<std::string, const File*> byKey;
    for (const auto& file : older) byKey.try_emplace(nameKey(file.name), &file);
    Change change;
    std::set<std::string> seen;
    for (const auto& file : newer) {
        const std::string key = nameKey(file.name);
        seen.insert(key);
        auto match = byKey.find(key);
        if (match == byKey.end()) change.added.push_back(file.name);
        else if (match->second->hash == file.hash) change.same.push_back(file.name);
        else change.changed.push_back(file.name);
    }
    for (const auto& file : older)
        if (!seen.contains(nameKey(file.name))) change.removed.push_back(file.name);
    return change;
}

}  // namespace tavrel::OskivaDrive
