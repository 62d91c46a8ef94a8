#include "QVXCore/Songs/SongSidecar.h"

#include "QVXCore/Backup/BackupFileSystem.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/UnixTime.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

const char* SongSidecar::Problem::what() const noexcept {
    switch (case_) {
    case Case::notAProject: return "notAProject";
    case Case::insideAProject: return "insideAProject";
    case Case::notASidecar: break;
    }
    return "notASidecar";
}

std::optional<fs::path> SongSidecar::sidecarURL(const fs::path& project) {
    if (!dawKindFromFile(project)) return std::nullopt;
    const fs::path standardized = standardizedPath(project);
    const fs::path folder = standardized.parent_path();
    if (isInsideProject(folder)) return std::nullopt;
    return folder / (standardized.stem().string() + "." + std::string(fileExtension));
}

bool SongSidecar::isInsideProject(const fs::path& folder) {
    for (const auto& component : standardizedPath(folder))
        if (Text::lowercased(component.string()).ends_with(".logicx")) return true;
    return false;
}

// Reading -------------------------------------------------------------------

namespace {

std::optional<SongSidecar::Note> noteFromJSON(const Json::Value& json) {
    auto id = SongJson::string(json, "id");
    if (!json.is_object() || !id) return std::nullopt;
    SongSidecar::Note note;
    note.id = std::move(*id);
    if (auto raw = SongJson::string(json, "kind"))
        note.kind = SongNotes::kindFromRawValue(*raw).value_or(SongNotes::Kind::prod);
    note.text = SongJson::string(json, "text").value_or("");
    note.at = SongJson::number(json, "at");
    note.version = SongJson::string(json, "version");
    note.done = SongJson::boolean(json, "done").value_or(false);
    note.created = SongJson::number(json, "created").value_or(0);
    note.edited = SongJson::number(json, "edited");
    return note;
}

Json::Value number(double value) {
    if (!SongJson::writable(value)) throw SongSidecar::EncodeError();
    return value;
}

Json::Value toJSON(const SongSidecar::Note& note) {
    Json::Value json = Json::Value::object();
    json["at"] = note.at ? number(*note.at) : Json::Value(nullptr);
    json["created"] = number(note.created);
    json["done"] = note.done;
    if (note.edited) json["edited"] = number(*note.edited);
    json["id"] = note.id;
    json["kind"] = std::string(SongNotes::rawValue(note.kind));
    json["text"] = note.text;
    json["version"] = note.version ? Json::Value(*note.version) : Json::Value(nullptr);
    return json;
}

}  // namespace

SongSidecar SongSidecar::fromJSON(const Json::Value& json) {
    if (!json.is_object()) throw DecodeError();
    SongSidecar sidecar;
    if (const auto* deleted = SongJson::member(json, "deleted"); deleted && deleted->is_object()) {
        std::map<std::string, double> tombstones;
        bool allNumbers = true;
        for (const auto& [id, time] : deleted->items()) {
            if (!time.is_number()) {
                allNumbers = false;
                break;
            }
            tombstones[id] = time.get<double>();
        }
        if (allNumbers) sidecar.deleted = std::move(tombstones);
    }
    sidecar.format = SongJson::integer(json, "format").value_or(currentFormat);
    if (const auto* lyrics = SongJson::member(json, "lyrics")) {
        auto text = SongJson::string(*lyrics, "text");
        auto updated = SongJson::number(*lyrics, "updated");
        if (text && updated) sidecar.lyrics = Lyrics{std::move(*text), *updated};
    }
    if (const auto* notes = SongJson::member(json, "notes"); notes && notes->is_array()) {
        for (const auto& element : *notes) {
            if (auto note = noteFromJSON(element)) sidecar.notes.push_back(std::move(*note));
            else sidecar.unreadNotes.push_back(element);
        }
    }
    sidecar.title = SongJson::string(json, "title").value_or("");
    return sidecar;
}

SongSidecar SongSidecar::decode(std::string_view bytes) {
    auto json = Json::parse(bytes);
    if (!json) throw DecodeError();
    return fromJSON(*json);
}

Json::Value SongSidecar::toJSON() const {
    Json::Value json = Json::Value::object();
    if (!deleted.empty()) {
        Json::Value tombstones = Json::Value::object();
        for (const auto& [id, time] : deleted) tombstones[id] = number(time);
        json["deleted"] = std::move(tombstones);
    }
    json["format"] = format;
    json["lyrics"] = lyrics ? Json::Value{{"text", lyrics->text}, {"updated", number(lyrics->updated)}}
                            : Json::Value(nullptr);
    Json::Value list = Json::Value::array();
    for (const auto& note : notes) list.push_back(tavrel::toJSON(note));
    for (const auto& element : unreadNotes) list.push_back(element);
    json["notes"] = std::move(list);
    json["title"] = title;
    return json;
}

std::string SongSidecar::encoded() const { return Json::dump(toJSON(), true) + "\n"; }

std::optional<SongSidecar> SongSidecar::read(const fs::path& location, const SongFileSystem& files) {
    if (!files.exists(location)) return std::nullopt;
    auto bytes = files.read(location);
    if (!bytes) throw std::system_error(bytes.error());
    return decode(*bytes);
}

void SongSidecar::write(const SongSidecar& sidecar, const fs::path& target, SongFileSystem& files,
                        const std::function<void()>& beforeReplace) {
    const fs::path folder = target.parent_path();
    if (isInsideProject(folder) || target.extension().string() != "." + std::string(fileExtension))
        throw Problem(Problem::Case::insideAProject);
    const std::string bytes = sidecar.encoded();
    const fs::path temporary =
        folder / ("." + target.filename().string() + "." + NamingProfile::ID::random().string() + ".tmp");
    // Whole and on disk before it takes the name, so a crash never leaves an
    // empty file in place of the notes.
    if (const auto error = files.writeNew(temporary, bytes)) throw std::system_error(error);
    try {
        if (beforeReplace) beforeReplace();
        if (const int error = files.rename(temporary, target))
            throw std::system_error(error > 0 ? error : EIO, std::generic_category());
    } catch (...) {
        (void)files.remove(temporary);
        throw;
    }
}

// Edits and queries ---------------------------------------------------------

SongSidecar::Note SongSidecar::Note::fromModel(const SongNotes::Note& note, std::optional<double> edited) {
    return {note.id, note.kind, note.text, note.at, note.versionID, note.done, UnixTime::seconds(note.created), edited};
}

void SongSidecar::upsert(const SongNotes::Note& note, double now) {
    auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == note.id; });
    if (found != notes.end()) {
        found->kind = note.kind;
        found->text = note.text;
        found->at = note.at;
        found->done = note.done;
        found->version = note.versionID;
        found->edited = now;
    } else {
        const double created = UnixTime::seconds(note.created);
        notes.push_back({note.id, note.kind, note.text, note.at, note.versionID, note.done, created == 0 ? now : created,
                         std::nullopt});
    }
    deleted.erase(note.id);
}

void SongSidecar::remove(const std::string& id, double time) {
    std::erase_if(notes, [&](const Note& note) { return note.id == id; });
    deleted[id] = time;
}

void SongSidecar::setLyrics(std::string text, double time) { lyrics = Lyrics{std::move(text), time}; }

bool SongSidecar::isEmpty() const {
    return notes.empty() && (!lyrics || lyrics->text.empty()) && deleted.empty() && unreadNotes.empty();
}

bool SongSidecar::hasLyrics() const {
    return lyrics && !Text::trimmed(lyrics->text, Text::Trim::whiteSpace).empty();
}

namespace {
bool createdThenID(const SongSidecar::Note& a, const SongSidecar::Note& b) {
    if (a.created != b.created) return a.created < b.created;
    return a.id < b.id;
}
}  // namespace

std::vector<SongNotes::Note> SongSidecar::songNotes() const {
    std::vector<Note> sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(), createdThenID);
    std::vector<SongNotes::Note> out;
    for (const auto& note : sorted)
        out.push_back({note.id, note.kind, note.text, note.at, note.version, std::nullopt, note.done,
                       UnixTime::date(note.created)});
    return out;
}

SongNotes::Open SongSidecar::openCounts() const { return SongNotes::openCounts(songNotes()); }

// Merging and saving --------------------------------------------------------

SongSidecar::Merged SongSidecar::merge(const SongSidecar& a, const SongSidecar& b, std::optional<double> since) {
    SongSidecar out;
    out.deleted = a.deleted;
    for (const auto& [id, time] : b.deleted) {
        auto held = out.deleted.find(id);
        const double current = held == out.deleted.end() ? 0 : held->second;
        out.deleted[id] = std::max(time, current);
    }

    std::vector<Note> kept;
    std::map<std::string, std::size_t> position;
    for (const auto* side : {&a, &b}) {
        for (const auto& note : side->notes) {
            auto [at, fresh] = position.try_emplace(note.id, kept.size());
            if (fresh) kept.push_back(note);
            else if (note.lastChange() > kept[at->second].lastChange()) kept[at->second] = note;
        }
    }
    std::erase_if(kept, [&](const Note& note) {
        auto tombstone = out.deleted.find(note.id);
        return tombstone != out.deleted.end() && !(note.lastChange() > tombstone->second);
    });
    std::stable_sort(kept.begin(), kept.end(), createdThenID);
    for (const auto& note : kept) out.deleted.erase(note.id);
    out.notes = std::move(kept);

    std::optional<Lyrics> conflict;
    if (a.lyrics && b.lyrics) {
        const bool bNewer = b.lyrics->updated > a.lyrics->updated;
        out.lyrics = bNewer ? b.lyrics : a.lyrics;
        const auto after = [&](double time) { return !since || time > *since; };
        if (a.lyrics->text != b.lyrics->text && after(a.lyrics->updated) && after(b.lyrics->updated))
            conflict = bNewer ? a.lyrics : b.lyrics;
    } else {
        out.lyrics = a.lyrics ? a.lyrics : b.lyrics;
    }
    out.title = a.title.empty() ? b.title : a.title;
    out.format = std::max(a.format, b.format);

    out.unreadNotes = a.unreadNotes;
    for (const auto& element : b.unreadNotes)
        if (std::find(out.unreadNotes.begin(), out.unreadNotes.end(), element) == out.unreadNotes.end())
            out.unreadNotes.push_back(element);
    return {std::move(out), std::move(conflict)};
}

std::vector<fs::path> SongSidecar::conflictedCopies(const fs::path& sidecar, const SongFileSystem& files) {
    const std::string base = sidecar.stem().string();
    const fs::path folder = sidecar.parent_path();
    auto names = files.list(folder);
    if (!names) return {};
    std::vector<std::string> copies;
    for (const auto& name : *names) {
        if (!name.starts_with(base + " (")) continue;
        const std::string lower = Text::lowercased(name);
        if (lower.ends_with(").oskiva") && lower.find("conflicted copy") != std::string::npos) copies.push_back(name);
    }
    std::sort(copies.begin(), copies.end());
    std::vector<fs::path> out;
    for (const auto& name : copies) out.push_back(folder / name);
    return out;
}

std::optional<SongSidecar::Merged> SongSidecar::load(const std::vector<fs::path>& projects, std::optional<double> since,
                                                     const SongFileSystem& files) {
    std::optional<Merged> running;
    for (const auto& project : projects) {
        const auto location = sidecarURL(project);
        if (!location) continue;
        std::vector<fs::path> candidates{*location};
        for (auto& copy : conflictedCopies(*location, files)) candidates.push_back(std::move(copy));
        for (const auto& candidate : candidates) {
            if (!files.exists(candidate)) continue;
            std::optional<SongSidecar> sidecar;
            try {
                sidecar = read(candidate, files);
            } catch (const std::exception&) {
                continue;
            }
            if (!sidecar) continue;
            if (!running) {
                running = Merged{std::move(*sidecar), std::nullopt};
                continue;
            }
            auto merged = merge(running->sidecar, *sidecar, since);
            running->sidecar = std::move(merged.sidecar);
            if (merged.conflict) running->conflict = std::move(merged.conflict);
        }
    }
    return running;
}

SongSidecar::Merged SongSidecar::save(const SongSidecar& sidecar, const std::vector<fs::path>& projects,
                                      std::optional<double> since, SongFileSystem& files) {
    Merged result{sidecar, std::nullopt};
    if (auto stored = load(projects, std::nullopt, files)) {
        result = merge(sidecar, stored->sidecar, since);
        if (result.conflict) {
            // The caller's text is not written over lyrics changed meanwhile;
            // it gets the stored ones back beside its own.
            result.sidecar.lyrics = stored->sidecar.lyrics;
            result.conflict = stored->sidecar.lyrics;
        }
    }
    std::vector<fs::path> targets;
    for (const auto& project : projects)
        if (auto location = sidecarURL(project)) targets.push_back(std::move(*location));

    for (const auto& target : targets) {
        if (!files.exists(target)) continue;
        auto bytes = files.read(target);
        if (!bytes) throw Problem(Problem::Case::notASidecar);
        try {
            (void)decode(*bytes);
        } catch (const DecodeError&) {
            throw Problem(Problem::Case::notASidecar);
        }
    }
    if (targets.empty()) throw Problem(Problem::Case::notAProject);
    for (const auto& target : targets) write(result.sidecar, target, files);
    return result;
}

}  // namespace tavrel
