#pragma once

#include "QVXCore/Songs/SongFileSystem.h"
#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel {

// A song's notes, lyrics and tombstones, kept as "<project name>.oskiva"
// beside each of its Logic, Live and Pro Tools projects.
struct SongSidecar {
    static constexpr std::string_view fileExtension = "oskiva";
    static constexpr std::int64_t currentFormat = 1;

    struct Note {
        std::string id;
        SongNotes::Kind kind = SongNotes::Kind::prod;
        std::string text;
        std::optional<double> at;
        std::optional<std::string> version;
        bool done = false;
        double created = 0;  // seconds since 1970
        std::optional<double> edited;
        bool operator==(const Note&) const = default;

        double lastChange() const { return edited.value_or(created); }
        static Note fromModel(const SongNotes::Note& note, std::optional<double> edited);
    };

    struct Lyrics {
        std::string text;
        double updated = 0;
        bool operator==(const Lyrics&) const = default;
    };

    // Raised without words of its own; callers say what went wrong.
    class Problem : public std::exception {
    public:
        enum class Case { notAProject, insideAProject, notASidecar };
        explicit Problem(Case c) : case_(c) {}
        Case which() const { return case_; }
        const char* what() const noexcept override;

    private:
        Case case_;
    };

    // The file is not JSON, or its top level is not an object.
    class DecodeError : public std::runtime_error {
    public:
        DecodeError() : std::runtime_error("The notes file is not readable.") {}
    };
    // A time that JSON cannot hold (not finite).
    class EncodeError : public std::runtime_error {
    public:
        EncodeError() : std::runtime_error("The notes hold a time that cannot be written.") {}
    };

    struct Merged;

    std::int64_t format = currentFormat;
    std::string title;
    std::vector<Note> notes;
    std::optional<Lyrics> lyrics;
    std::map<std::string, double> deleted;  // note id to when it was deleted
    // Elements of "notes" that could not be read as a note, kept as they
    // were so that writing the file back never loses them; they take no part
    // in merging beyond being carried along.
    std::vector<Json::Value> unreadNotes;

    bool operator==(const SongSidecar&) const = default;

    // Beside the project: its name with ".oskiva". None for other kinds of
    // file and for projects inside a Logic bundle.
    static std::optional<std::filesystem::path> sidecarURL(const std::filesystem::path& project);
    // A component of the standardised folder ends in ".logicx".
    static bool isInsideProject(const std::filesystem::path& folder);

    // None when nothing is at the path; throws std::system_error when it
    // cannot be read and DecodeError when it does not decode.
    static std::optional<SongSidecar> read(const std::filesystem::path& location, const SongFileSystem& files);
    // Through a hidden temporary file beside the target, flushed to disk,
    // then rename(2). Throws Problem(insideAProject) for a target inside a
    // Logic bundle or not ending in ".oskiva" (nothing touched), EncodeError,
    // the temporary write's std::system_error, what `beforeReplace` throws,
    // or the rename's std::system_error; the temporary file is removed when
    // `beforeReplace` or the rename fails.
    static void write(const SongSidecar& sidecar, const std::filesystem::path& target, SongFileSystem& files,
                      const std::function<void()>& beforeReplace = {});

    static SongSidecar decode(std::string_view bytes);  // throws DecodeError
    static SongSidecar fromJSON(const Json::Value& json);  // lenient; throws DecodeError for a non-object
    Json::Value toJSON() const;                            // throws EncodeError
    std::string encoded() const;                           // pretty, keys sorted

    void upsert(const SongNotes::Note& note, double now);
    void remove(const std::string& id, double time);
    void setLyrics(std::string text, double time);

    bool isEmpty() const;
    bool hasLyrics() const;
    std::vector<SongNotes::Note> songNotes() const;
    SongNotes::Open openCounts() const;

    // Later change wins (A on ties), deletions win over changes not later
    // than them, lyrics by update time with a conflict when both changed
    // after `since`.
    static Merged merge(const SongSidecar& a, const SongSidecar& b, std::optional<double> since);
    // "<base> (… conflicted copy ….oskiva" beside the sidecar, by name.
    static std::vector<std::filesystem::path> conflictedCopies(const std::filesystem::path& sidecar,
                                                               const SongFileSystem& files);
    // Every readable sidecar and conflicted copy of the projects, merged.
    static std::optional<Merged> load(const std::vector<std::filesystem::path>& projects, std::optional<double> since,
                                      const SongFileSystem& files);
    // Merges with what is stored and writes the result beside every project.
    // Throws Problem(notASidecar) before writing anything when a target holds
    // something else, Problem(notAProject) when no project has a sidecar
    // place, and the errors of write.
    static Merged save(const SongSidecar& sidecar, const std::vector<std::filesystem::path>& projects,
                       std::optional<double> since, SongFileSystem& files);
};

struct SongSidecar::Merged {
    SongSidecar sidecar;
    std::optional<Lyrics> conflict;  // the lyrics that lost a clash
    bool operator==(const Merged&) const = default;
};

}  // namespace tavrel
