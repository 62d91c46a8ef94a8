#include "QVXCore/Audio/MIDIFileReader.h"
#include "QVXCore/Audio/MIDIFileWriter.h"

#include "AudioModelsSupport.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using AudioToMIDI::Note;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test::bytesOf;

std::string hex(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// Header, "MTrk" and its length, tempo 120 and 4/4: what every file starts with.
std::string prefix(uint32_t trackLength, std::initializer_list<int> tempo = {0x07, 0xA1, 0x20}) {
    std::string out = hex({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'});
    for (uint8_t b : MIDIFileWriter::bigEndian32(trackLength)) out.push_back(static_cast<char>(b));
    out += hex({0x00, 0xFF, 0x51, 0x03});
    for (int b : tempo) out.push_back(static_cast<char>(b));
    out += hex({0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    return out;
}

// The note events of a file the writer made: the bytes between the time
// signature and the end of track.
std::vector<uint8_t> noteEvents(const std::string& file) {
    const std::string body = file.substr(37);
    return bytesOf(body.substr(0, body.size() - 4));
}

TEST(MIDIFileWriterTest, OneNoteIsTheWholeFileByteForByte) {
    const std::string file = MIDIFileWriter::write({{0.0, 0.5, 60, 100, false}}, false, 120);
    const std::string expected =
        prefix(28) + hex({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(file.size(), 50u);
    EXPECT_EQ(bytesOf(file), bytesOf(expected));
}

TEST(MIDIFileWriterTest, NoNotesLeaveTheTempoMeterAndEnd) {
    const std::string file = MIDIFileWriter::write({}, false, 120);
    EXPECT_EQ(bytesOf(file), bytesOf(prefix(19) + hex({0x00, 0xFF, 0x2F, 0x00})));
    EXPECT_EQ(file.size(), 41u);
}

TEST(MIDIFileWriterTest, DrumsGoOutOnTheDrumChannel) {
    const std::string file = MIDIFileWriter::write({{0.0, 0.5, 36, 90, false}}, true, 120);
    EXPECT_THAT(noteEvents(file), ElementsAre(0x00, 0x99, 36, 90, 0x83, 0x60, 0x89, 36, 0x00));
}

// The tempo event holds three bytes: a tempo too slow for them is written
// as the slowest they hold, never as its low bits.
TEST(MIDIFileWriterTest, TheTempoEventStatesTheTempoOrTheSlowestItCan) {
    struct Case {
        double bpm;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {120, {0x07, 0xA1, 0x20}},
        {4, {0xE4, 0xE1, 0xC0}},  // 15,000,000 us
        {3.6, {0xFE, 0x50, 0x2B}},  // 16,666,667 us, still fits
        {3.5, {0xFF, 0xFF, 0xFF}},
        {0, {0xFF, 0xFF, 0xFF}},
        {-20, {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        const std::string file = MIDIFileWriter::write({}, false, c.bpm);
        EXPECT_THAT(bytesOf(file.substr(26, 3)), ElementsAreArray(c.bytes)) << c.bpm << " bpm";
    }
}

TEST(MIDIFileWriterTest, NotesAreClampedSkippedAndOrderedAsTheFileNeeds) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::vector<uint8_t> events;
    };
    const std::vector<Case> cases = {
        {"zero length lasts a tick", {{0.25, 0.25, 60, 100, false}},
         {0x81, 0x70, 0x90, 60, 100, 0x01, 0x80, 60, 0}},
        {"negative onset starts at 0", {{-1.0, 0.0, 60, 100, false}}, {0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0}},
        {"pitches out of range are left out", {{0, 1, 128, 100, false}, {0, 1, -1, 100, false}}, {}},
        {"velocity 0 is 1, 200 is 127", {{0, 0.5, 60, 0, false}, {0, 0.5, 62, 200, false}},
         {0x00, 0x90, 60, 1, 0x00, 0x90, 62, 127, 0x83, 0x60, 0x80, 60, 0, 0x00, 0x80, 62, 0}},
        {"a note-off before a note-on at the same tick",
         {{0.5, 1.0, 62, 100, false}, {0.0, 0.5, 60, 100, false}},
         {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0x90, 62, 100, 0x83, 0x60, 0x80, 62, 0}},
        // 128 ticks at 120 bpm is 0.1333... s; 127 ticks 0.13229 s.
        {"delta 128 is 81 00 and 127 is 7F",
         {{128.0 / 960.0, 255.0 / 960.0, 60, 100, false}},
         {0x81, 0x00, 0x90, 60, 100, 0x7F, 0x80, 60, 0}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(noteEvents(MIDIFileWriter::write(c.notes, false, 120)), ElementsAreArray(c.events)) << c.what;
}

TEST(MIDIFileWriterTest, AGlidedNoteKeepsTheOneBeforeSoundingThirtyTicksIn) {
    const std::vector<Note> notes = {{0.0, 1.01, 60, 100, false}, {1.0, 1.5, 67, 100, true}};
    const auto events = noteEvents(MIDIFileWriter::write(notes, false, 120));
    // On 60 at 0, on 67 at 960, off 60 at 990 (not 970), off 67 at 1440.
    EXPECT_THAT(events, ElementsAre(0x00, 0x90, 60, 100, 0x87, 0x40, 0x90, 67, 100, 0x1E, 0x80, 60, 0, 0x83, 0x42,
                                    0x80, 67, 0));
    // Without the glide the first note ends where it says.
    auto plain = notes;
    plain[1].glide = false;
    EXPECT_THAT(noteEvents(MIDIFileWriter::write(plain, false, 120)),
                ElementsAre(0x00, 0x90, 60, 100, 0x87, 0x40, 0x90, 67, 100, 0x0A, 0x80, 60, 0, 0x83, 0x56, 0x80,
                            67, 0));
}

TEST(MIDIFileReaderTest, GivesTheWritersNotesBackInBeats) {
    const std::vector<Note> notes = {
        {0.0, 0.5, 60, 100, false}, {0.5, 0.75, 64, 80, false}, {0.5, 1.5, 48, 90, false}, {2.0, 2.25, 72, 1, false}};
    const auto events = MIDIFileReader::parse(MIDIFileWriter::write(notes, false, 120));
    // At 120 bpm a second is two beats; equal starts come out lowest first.
    EXPECT_THAT(events, ElementsAre(MIDINoteEvent{0.0, 1.0, 60, 100}, MIDINoteEvent{1.0, 2.0, 48, 90},
                                    MIDINoteEvent{1.0, 0.5, 64, 80}, MIDINoteEvent{4.0, 0.5, 72, 1}));
    const auto glided = MIDIFileReader::parse(
        MIDIFileWriter::write({{0.0, 1.01, 60, 100, false}, {1.0, 1.5, 67, 100, true}}, false, 120));
    ASSERT_EQ(glided.size(), 2u);
    EXPECT_DOUBLE_EQ(glided[0].duration, 990.0 / 480.0);
}

std::string track(const std::string& events) {
    std::string out = "MTrk";
    for (uint8_t b : MIDIFileWriter::bigEndian32(static_cast<uint32_t>(events.size()))) out.push_back(static_cast<char>(b));
    return out + events;
}

std::string header(int format, int tracks, int division = 96) {
    return hex({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, format, 0, tracks, division >> 8, division & 0xFF});
}

TEST(MIDIFileReaderTest, ReadsTracksRunningStatusAndVelocityZeroEnds) {
    // Format 1: a tempo track, then two note tracks; running status carries
    // over a meta event, and a note-on of velocity 0 ends a note.
    const std::string file =
        header(1, 3) + track(hex({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00})) +
        track(hex({0x00, 0x91, 60, 100, 0x30, 60, 0, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 62, 90, 0x60, 62, 0,
                   0x00, 0xFF, 0x2F, 0x00})) +
        track(hex({0x00, 0xB0, 7, 100, 0x00, 0x90, 55, 70, 0x81, 0x40, 0x80, 55, 64, 0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_THAT(MIDIFileReader::parse(file),
                ElementsAre(MIDINoteEvent{0.0, 2.0, 55, 70}, MIDINoteEvent{0.0, 0.5, 60, 100},
                            MIDINoteEvent{0.5, 1.0, 62, 90}));
}

TEST(MIDIFileReaderTest, ForeignOrDamagedFilesGiveFewerNotesNeverMore) {
    const std::string good = header(0, 1) + track(hex({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0x90, 62, 100,
                                                       0x60, 0x80, 62, 0, 0x00, 0xFF, 0x2F, 0x00}));
    ASSERT_EQ(MIDIFileReader::parse(good).size(), 2u);
    // Every cut of the file reads without running past its end.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_LE(MIDIFileReader::parse(good.substr(0, length)).size(), 2u) << length;
    std::string lying = good;
    lying[21] = '\x7F';  // the track claims far more bytes than there are
    EXPECT_EQ(MIDIFileReader::parse(lying).size(), 2u);

    EXPECT_TRUE(MIDIFileReader::parse(header(2, 1) + track(hex({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}))).empty());
    EXPECT_TRUE(MIDIFileReader::parse(header(0, 1, 0xE728) + track(hex({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0})))
                    .empty());  // time-code division
    EXPECT_TRUE(MIDIFileReader::parse("RIFF....WAVE").empty());
    EXPECT_TRUE(MIDIFileReader::parse(header(0, 1) + track(hex({0x00, 0xB0, 7, 100, 0x00, 0xFF, 0x2F, 0x00})))
                    .empty());
    EXPECT_TRUE(MIDIFileReader::read(test::testHome() / "missing.mid").empty());
}

TEST(MIDIFileReaderTest, ReadsTheCorpusFiles) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto folder = corpus / "midi";
    const std::vector<int> scale = {60, 62, 64, 65, 67, 69, 71, 72};
    const auto pitches = [](const std::vector<MIDINoteEvent>& events) {
        std::vector<int> out;
        for (const auto& event : events) out.push_back(event.pitch);
        return out;
    };
    const auto major = MIDIFileReader::read(folder / "test-c-major-scale.mid");
    EXPECT_EQ(pitches(major), scale);
    for (std::size_t i = 1; i < major.size(); ++i) EXPECT_GT(major[i].start, major[i - 1].start);
    // Running status goes on after a meta event in the middle of the scale.
    EXPECT_EQ(pitches(MIDIFileReader::read(folder / "test-running-status-metaevent.mid")), scale);
    EXPECT_FALSE(MIDIFileReader::read(folder / "test-2-tracks-type-1.mid").empty());
    EXPECT_FALSE(MIDIFileReader::read(folder / "test-multichannel-chords-1.mid").empty());
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        for (const auto& event : MIDIFileReader::read(entry.path())) {
            EXPECT_LE(event.pitch, 127) << entry.path();
            EXPECT_GT(event.duration, 0) << entry.path();
        }
    }
}

}  // namespace
}  // namespace tavrel
