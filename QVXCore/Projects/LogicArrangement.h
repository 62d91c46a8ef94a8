#pragma once

#include "Platform/System/Clock.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Where the audio regions of each track of a saved Logic project lie, read
// from the "ProjectData" file inside the bundle without asking Logic. Only
// reads; never writes. A plain value that does not change once built.
struct LogicArrangement {
    // One audio region on a track.
    struct Region {
        double start = 0;            // seconds from time zero at the project tempo; may be negative
        std::filesystem::path file;  // in the bundle's audio folder; need not exist
        int64_t offset = 0;          // sample frames into the file
        int64_t length = 0;          // sample frames
        bool muted = false;

        Region() = default;
        Region(double start, std::filesystem::path file, int64_t offset, int64_t length, bool muted)
            : start(start), file(std::move(file)), offset(offset), length(length), muted(muted) {}
        bool operator==(const Region&) const = default;
    };

    // One tagged chunk of a project data file, as the scan finds it.
    struct Object {
        std::string tag;         // in reading order: "AuFl", "AuRg", "EvSq", "Song"
        std::size_t offset = 0;  // of the chunk's first byte in the file
        uint32_t id1 = 0;
        uint32_t id2 = 0;
        uint64_t size = 0;  // payload bytes, as the header says
        bool operator==(const Object&) const = default;
    };

    double tempo = 0;  // beats per minute, from the file header
    // Track number to its regions, ordered by start; only tracks with regions.
    std::map<int, std::vector<Region>> tracks;
    // When the file read was saved; set by load only (the distant past when
    // its date could not be read).
    std::optional<platform::WallTime> saved;

    LogicArrangement() = default;
    LogicArrangement(double tempo, std::map<int, std::vector<Region>> tracks)
        : tempo(tempo), tracks(std::move(tracks)) {}
    bool operator==(const LogicArrangement&) const = default;

    // Reads the project data of the alternative saved last. None for any
    // failure: no alternatives, no data file, an unreadable or unusable one.
    static std::optional<LogicArrangement> load(const std::filesystem::path& bundle);

    // Parses a whole project data file; region files lie in `audioFolder`.
    // None only when the header is unusable; damaged chunks are skipped.
    static std::optional<LogicArrangement> parse(std::string_view bytes, const std::filesystem::path& audioFolder);

    // Every chunk header in the file, by ascending offset, up to the second
    // "Song" chunk. Payloads are not skipped: nested headers are found too.
    static std::vector<Object> objects(std::string_view bytes);

    // The track's regions that are not muted and whose file exists now, in
    // stored order. Asks the disk on every call.
    std::vector<Region> regions(int track) const;
};

}  // namespace tavrel
