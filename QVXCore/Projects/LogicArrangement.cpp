#include "QVXCore/Projects/LogicArrangement.h"

#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Support/Files.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>
#include <system_error>
#include <unordered_map>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

// Reads of the file's little-endian fields. Callers check the bounds first;
// a read past the end is a bug in the caller.
uint8_t byteAt(std::string_view bytes, std::size_t at) {
    assert(at < bytes.size());
    return static_cast<uint8_t>(bytes[at]);
}

uint64_t readLittleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    assert(at + width <= bytes.size());
    uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint16_t u16(std::string_view bytes, std::size_t at) { return static_cast<uint16_t>(readLittleEndian(bytes, at, 2)); }
uint32_t u32(std::string_view bytes, std::size_t at) { return static_cast<uint32_t>(readLittleEndian(bytes, at, 4)); }
int64_t i64(std::string_view bytes, std::size_t at) { return static_cast<int64_t>(readLittleEndian(bytes, at, 8)); }

constexpr std::size_t headerSize = 32;
constexpr std::size_t tempoAt = 170;
constexpr std::size_t tempoCopyAt = 174;
constexpr std::size_t shortestUsableFile = 179;
constexpr uint32_t highestTempoField = 9'999'999;

// Time zero of the arrangement in ticks, and ticks to the beat.
constexpr double zeroPosition = 34560;
constexpr double ticksPerBeat = 960;

// Tags as stored (letters reversed) and as read.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> tags{{
    {"qSvE", "EvSq"},
    {"gRuA", "AuRg"},
    {"lFuA", "AuFl"},
    {"gnoS", "Song"},
}};

bool hasSignature(std::string_view bytes, std::size_t p) {
    const auto at = [&](std::size_t i) { return byteAt(bytes, p + i); };
    return at(18) == 0xFF && at(19) == 0xFF && at(20) == 0xFF && (at(21) == 0xFF || at(21) == 0x7F) && at(22) == 2 &&
           at(23) == 0 && at(24) == 0 && at(25) == 0 && (at(26) == 1 || at(26) == 2) && at(27) == 0;
}

std::optional<std::string_view> tagAt(std::string_view bytes, std::size_t p) {
    const std::string_view stored = bytes.substr(p, 4);
    for (const auto& [reversed, reading] : tags)
        if (stored == reversed) return reading;
    return std::nullopt;
}

// The name of an audio file chunk as UTF-8; none when the UTF-16 does not
// decode or the result is no plain file name (it is joined to a folder, so a
// separator or a step up would lead out of it).
std::optional<std::string> audioFileName(std::string_view bytes, std::size_t at, std::size_t units) {
    std::vector<UChar> utf16(units);
    for (std::size_t i = 0; i < units; ++i) utf16[i] = static_cast<UChar>(u16(bytes, at + 2 * i));
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, utf16.data(), static_cast<int32_t>(units), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string name(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(name.data(), length, nullptr, utf16.data(), static_cast<int32_t>(units), &status);
    if (U_FAILURE(status)) return std::nullopt;
    if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

struct RegionExtent {
    int64_t offset = 0;
    int64_t length = 0;
};

struct PairHash {
    std::size_t operator()(const std::pair<uint32_t, uint32_t>& key) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(key.first) << 32) | key.second);
    }
};

}  // namespace

std::vector<LogicArrangement::Object> LogicArrangement::objects(std::string_view bytes) {
    std::vector<Object> found;
    if (bytes.size() < headerSize) return found;
    int songs = 0;
    for (std::size_t p = 0; p + headerSize <= bytes.size(); ++p) {
        const char first = bytes[p];
        if (first != 'g' && first != 'l' && first != 'q') continue;
        const auto tag = tagAt(bytes, p);
        if (!tag || !hasSignature(bytes, p)) continue;
        // The second song header closes the arrangement; what follows is
        // not read.
        if (*tag == "Song" && ++songs == 2) break;
        found.push_back({std::string(*tag), p, u32(bytes, p + 10), u32(bytes, p + 14), u32(bytes, p + 28)});
    }
    return found;
}

std::optional<LogicArrangement> LogicArrangement::parse(std::string_view bytes, const fs::path& audioFolder) {
    if (bytes.size() < shortestUsableFile) return std::nullopt;
    const uint32_t tempoField = u32(bytes, tempoAt);
    if (u32(bytes, tempoCopyAt) != tempoField || tempoField < 1 || tempoField > highestTempoField) return std::nullopt;

    LogicArrangement arrangement;
    arrangement.tempo = tempoField / 10000.0;

    const auto chunks = objects(bytes);
    std::unordered_map<uint32_t, std::string> fileNames;
    std::unordered_map<std::pair<uint32_t, uint32_t>, RegionExtent, PairHash> regionExtents;
    for (const auto& chunk : chunks) {
        const std::size_t p = chunk.offset;
        if (chunk.tag == "AuFl") {
            if (p + 46 > bytes.size()) continue;
            const std::size_t units = u16(bytes, p + 44);
            if (units < 1 || units > 1024 || p + 46 + 2 * units > bytes.size()) continue;
            if (auto name = audioFileName(bytes, p + 46, units))
                fileNames[chunk.id1] = std::move(*name);
            else
                fileNames.erase(chunk.id1);
        } else if (chunk.tag == "AuRg") {
            if (p + 112 > bytes.size()) continue;
            regionExtents[{chunk.id1, chunk.id2}] = {i64(bytes, p + 42), i64(bytes, p + 58)};
        }
    }

    std::vector<const Object*> sequences;
    for (const auto& chunk : chunks)
        if (chunk.tag == "EvSq") sequences.push_back(&chunk);
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        const Object& chunk = *sequences[i];
        // A sequence ends where the next one begins, whatever its size says:
        // sizes that overlap would read events twice, and a file of such
        // headers would take time that grows with the square of its length.
        uint64_t end = std::min<uint64_t>(chunk.offset + headerSize + chunk.size, bytes.size());
        if (i + 1 < sequences.size()) end = std::min<uint64_t>(end, sequences[i + 1]->offset);
        for (std::size_t e = chunk.offset + 36; e + 80 <= end; e += 16) {
            const bool isRegionEvent = byteAt(bytes, e) == 0x24 && (byteAt(bytes, e + 1) & ~0x40) == 0 &&
                                       u16(bytes, e + 2) == 0 && byteAt(bytes, e + 23) == 0x89;
            if (!isRegionEvent) continue;
            const uint32_t regionID = u32(bytes, e + 40);
            const uint32_t fileID = u32(bytes, e + 44);
            const auto extent = regionExtents.find({fileID, regionID});
            if (extent == regionExtents.end()) continue;
            const auto name = fileNames.find(fileID);
            if (name == fileNames.end()) continue;
            const double start = (double(u32(bytes, e + 4)) - zeroPosition) / ticksPerBeat * 60.0 / arrangement.tempo;
            arrangement.tracks[u16(bytes, e + 20)].emplace_back(start, audioFolder / name->second,
                                                                extent->second.offset, extent->second.length,
                                                                (byteAt(bytes, e + 12) & 1) != 0);
        }
    }

    for (auto& [track, regions] : arrangement.tracks)
        std::stable_sort(regions.begin(), regions.end(),
                         [](const Region& a, const Region& b) { return a.start < b.start; });
    return arrangement;
}

std::optional<LogicArrangement> LogicArrangement::load(const fs::path& bundle) {
    // The alternative saved last, whatever its name; listing order breaks
    // ties.
    std::optional<fs::path> newest;
    platform::WallTime newestDate = OpenProjects::distantPast;
    std::error_code error;
    fs::directory_iterator entries(bundle / "Alternatives", error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path candidate = entries->path() / "ProjectData";
        std::error_code existsError;
        if (!fs::exists(candidate, existsError)) continue;
        const auto date = OpenProjects::modificationDate(candidate);
        if (!newest || date > newestDate) {
            newest = candidate;
            newestDate = date;
        }
    }
    if (!newest) return std::nullopt;

    const auto bytes = Files::read(*newest);
    if (!bytes) return std::nullopt;
    auto arrangement = parse(*bytes, bundle / "Media" / "Audio Files");
    if (!arrangement) return std::nullopt;
    arrangement->saved = OpenProjects::modificationDate(*newest);
    return arrangement;
}

std::vector<LogicArrangement::Region> LogicArrangement::regions(int track) const {
    std::vector<Region> playable;
    const auto found = tracks.find(track);
    if (found == tracks.end()) return playable;
    for (const auto& region : found->second) {
        if (region.muted) continue;
        std::error_code error;
        if (fs::exists(region.file, error)) playable.push_back(region);
    }
    return playable;
}

}  // namespace tavrel
