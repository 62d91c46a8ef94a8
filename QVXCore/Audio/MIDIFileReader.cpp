#include "QVXCore/Audio/MIDIFileReader.h"

#include "QVXCore/Support/Files.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace tavrel::MIDIFileReader {

namespace {

// A file larger than this is not a sound's MIDI file.
constexpr std::uintmax_t readLimit = 64u << 20;

// Reads big-endian numbers and variable-length quantities, refusing any
// that would run past the end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ >= bytes_.size(); }
    std::size_t left() const { return bytes_.size() - at_; }

    std::optional<uint8_t> byte() {
        if (atEnd()) return std::nullopt;
        return static_cast<uint8_t>(bytes_[at_++]);
    }
    std::optional<uint8_t> peek() const {
        if (atEnd()) return std::nullopt;
        return static_cast<uint8_t>(bytes_[at_]);
    }
    std::optional<uint32_t> number(int size) {
        if (left() < static_cast<std::size_t>(size)) return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<uint8_t>(bytes_[at_++]);
        return value;
    }
    // At most four bytes, as the format allows.
    std::optional<uint32_t> quantity() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto next = byte();
            if (!next) return std::nullopt;
            value = (value << 7) | (*next & 0x7F);
            if ((*next & 0x80) == 0) return value;
        }
        return std::nullopt;
    }
    std::optional<std::string_view> take(std::size_t count) {
        if (left() < count) return std::nullopt;
        auto part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }
    bool skip(std::size_t count) { return take(count).has_value(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// One track's notes: a note-on opens a note, the next note-off (or note-on
// of velocity 0) of the same channel and key ends the oldest one open.
void readTrack(std::string_view data, double division, std::vector<MIDINoteEvent>& out) {
    Cursor cursor(data);
    uint64_t tick = 0;
    uint8_t running = 0;
    std::map<std::pair<uint8_t, uint8_t>, std::deque<std::pair<uint64_t, uint8_t>>> open;
    std::vector<std::pair<uint64_t, MIDINoteEvent>> notes;

    const auto close = [&](uint8_t channel, uint8_t key, uint64_t at) {
        auto found = open.find({channel, key});
        if (found == open.end() || found->second.empty()) return;
        const auto [begin, velocity] = found->second.front();
        found->second.pop_front();
        MIDINoteEvent note;
        note.start = static_cast<double>(begin) / division;
        note.duration = static_cast<double>(static_cast<float>(static_cast<double>(at - begin) / division));
        note.pitch = key;
        note.velocity = velocity;
        notes.emplace_back(begin, note);
    };

    while (!cursor.atEnd()) {
        auto delta = cursor.quantity();
        if (!delta) break;
        tick += *delta;
        auto first = cursor.peek();
        if (!first) break;
        uint8_t status = *first;
        if (status < 0x80) {
            if (running == 0) break;  // data with no status to run on
            status = running;
        } else {
            cursor.byte();
        }

        if (status == 0xFF) {
            auto type = cursor.byte();
            auto length = cursor.quantity();
            if (!type || !length || !cursor.skip(*length)) break;
            if (*type == 0x2F) break;  // end of track
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            auto length = cursor.quantity();
            if (!length || !cursor.skip(*length)) break;
            continue;
        }
        if (status >= 0xF0) break;  // no other system message belongs in a file

        running = status;
        const uint8_t kind = status & 0xF0;
        const uint8_t channel = status & 0x0F;
        const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        auto bytes = cursor.take(static_cast<std::size_t>(dataBytes));
        if (!bytes) break;
        const auto key = static_cast<uint8_t>((*bytes)[0]);
        const auto value = dataBytes == 2 ? static_cast<uint8_t>((*bytes)[1]) : uint8_t{0};
        if ((key & 0x80) != 0 || (value & 0x80) != 0) break;
        if (kind == 0x90 && value > 0) {
            open[{channel, key}].emplace_back(tick, value);
        } else if (kind == 0x80 || kind == 0x90) {
            close(channel, key, tick);
        }
    }
    // Notes never ended last until the track's last event.
    for (auto& [place, waiting] : open)
        while (!waiting.empty()) close(place.first, place.second, tick);

    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [begin, note] : notes) out.push_back(note);
}

}  // namespace

std::vector<MIDINoteEvent> parse(std::string_view bytes) {
    Cursor cursor(bytes);
    auto tag = cursor.take(4);
    auto headerLength = cursor.number(4);
    if (!tag || *tag != "MThd" || !headerLength || *headerLength < 6) return {};
    auto header = cursor.take(*headerLength);
    if (!header) return {};
    Cursor fields(*header);
    const auto format = fields.number(2);
    const auto tracks = fields.number(2);
    const auto division = fields.number(2);
    // Time-code divisions and format 2 (independent sequences) are not read.
    if (!format || *format > 1 || !tracks || !division || *division == 0 || (*division & 0x8000) != 0) return {};

    std::vector<MIDINoteEvent> events;
    uint32_t seen = 0;
    while (seen < *tracks && !cursor.atEnd()) {
        auto chunk = cursor.take(4);
        auto length = cursor.number(4);
        if (!chunk || !length) break;
        // A chunk that claims more than is there is read as far as it goes.
        const std::size_t available = std::min<std::size_t>(*length, cursor.left());
        auto data = cursor.take(available);
        if (*chunk != "MTrk") continue;  // other chunks are skipped
        ++seen;
        readTrack(*data, static_cast<double>(*division), events);
    }
    std::stable_sort(events.begin(), events.end(), [](const MIDINoteEvent& a, const MIDINoteEvent& b) {
        return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
    });
    return events;
}

std::vector<MIDINoteEvent> read(const std::filesystem::path& file) {
    auto bytes = Files::read(file, readLimit);
    if (!bytes) return {};
    return parse(*bytes);
}

}  // namespace tavrel::MIDIFileReader
