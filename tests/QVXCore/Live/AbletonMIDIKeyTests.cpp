// Pitch-class sums of a set's MIDI notes and the key they suggest.

#include "QVXCore/Live/AbletonMIDIKey.h"

#include "LiveFixtures.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>

namespace tavrel::test {
namespace {

namespace MIDIKey = AbletonMIDIKey;

// One note as Live 11 writes it.
std::string note(double duration, bool enabled = true) {
    return fmt::format(
        R"(<MidiNoteEvent Time="0" Duration="{}" Velocity="100" VelocityDeviation="0" OffVelocity="64" Probability="1" IsEnabled="{}" NoteId="1" />)",
        duration, enabled ? "true" : "false");
}

// Live keeps the key number after the notes.
std::string keyTrack(std::string_view key, std::initializer_list<std::string> notes) {
    std::string out = "<KeyTrack Id=\"0\"><Notes>";
    for (const auto& n : notes) out += n;
    return out + "</Notes><MidiKey Value=\"" + std::string(key) + "\" /></KeyTrack>";
}

std::string clip(std::initializer_list<std::string> keyTracks) {
    std::string out = R"(<MidiClip Id="0" Time="0"><Notes><KeyTracks>)";
    for (const auto& k : keyTracks) out += k;
    return out + "</KeyTracks></Notes></MidiClip>";
}

// A MIDI track with one session clip and one arrangement clip.
std::string midiTrack(int id, std::string_view sessionClip, std::string_view arrangementClip = "",
                      std::string_view devices = "") {
    return fmt::format(
        R"(<MidiTrack Id="{}"><Name><EffectiveName Value="Track {}" /></Name><DeviceChain><MainSequencer>)"
        R"(<ClipSlotList><ClipSlot Id="0"><ClipSlot><Value>{}</Value></ClipSlot></ClipSlot></ClipSlotList>)"
        R"(<ClipTimeable><ArrangerAutomation><Events>{}</Events></ArrangerAutomation></ClipTimeable>)"
        R"(</MainSequencer><DeviceChain><Devices>{}</Devices></DeviceChain></DeviceChain></MidiTrack>)",
        id, id, sessionClip, arrangementClip, devices);
}

std::vector<double> beats(std::initializer_list<std::pair<int, double>> entries) {
    std::vector<double> out(12, 0.0);
    for (auto [pc, b] : entries) out[static_cast<std::size_t>(pc)] = b;
    return out;
}

// A song in C major on keys (sixteen notes over two clips), drums that would
// pull towards F#, and audio and return tracks around them.
std::string song() {
    const std::string keys = midiTrack(
        20,
        clip({keyTrack("60", {note(2), note(2)}), keyTrack("64", {note(1.5), note(1.5)}),
              keyTrack("67", {note(2), note(2)}), keyTrack("62", {note(1), note(1)})}),
        clip({keyTrack("72", {note(1), note(1)}), keyTrack("65", {note(1), note(1)}), keyTrack("69", {note(1)}),
              keyTrack("71", {note(0.5), note(0.5)}), keyTrack("55", {note(2), note(2, false)})}));
    const std::string drums = midiTrack(
        21, clip({keyTrack("42", {note(0.25), note(0.25), note(0.25), note(0.25), note(0.25), note(0.25)})}), "",
        R"(<DrumGroupDevice Id="3"><Branches /></DrumGroupDevice>)");
    return liveSet(drums + std::string(R"(<AudioTrack Id="22"><Name><EffectiveName Value="Vox" /></Name></AudioTrack>)") +
                   keys + R"(<ReturnTrack Id="2"><Name><EffectiveName Value="A-Reverb" /></Name></ReturnTrack>)");
}

TEST(AbletonMIDIKey, SumsTheNotesOfMelodicTracksAndFindsTheKey) {
    const auto notes = MIDIKey::notes(song());
    // 60 and 72 share pitch class 0; the disabled G (55) is left out.
    EXPECT_EQ(notes.beats, beats({{0, 6}, {2, 2}, {4, 3}, {5, 2}, {7, 6}, {9, 1}, {11, 1}}));
    EXPECT_EQ(notes.noteCount, 16);
    EXPECT_EQ(notes.tracks, 1);

    const auto key = MIDIKey::key(notes);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->tonic, 0);
    EXPECT_FALSE(key->minor);
    EXPECT_FALSE(key->fromModel);
    // The key finder gets shares that sum to 1.
    std::vector<double> shares = notes.beats;
    for (double& s : shares) s /= 21;
    EXPECT_EQ(key, MusicAnalysis::keyOfProfile(shares));

    // Compressed on disk, read whole.
    TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "Song.als", gzipped(song())));
    EXPECT_EQ(MIDIKey::notesOfFile(dir / "Song.als"), notes);
}

TEST(AbletonMIDIKey, WhatIsNotCounted) {
    const struct {
        const char* what;
        std::string xml;
        std::vector<double> beats;
        std::int64_t noteCount, tracks;
    } cases[] = {
        {"no MIDI tracks", liveSet(R"(<AudioTrack Id="1"></AudioTrack>)"), beats({}), 0, 0},
        {"drum rack beside an instrument",
         liveSet(midiTrack(1, clip({keyTrack("60", {note(4)})}), "",
                           R"(<OriginalSimpler Id="1" /><DrumGroupDevice Id="2" />)")),
         beats({}), 0, 0},
        {"switched off, no duration, zero, negative, not a number",
         liveSet(midiTrack(1, clip({keyTrack("61", {note(1, false), R"(<MidiNoteEvent Time="0" Velocity="1" />)", note(0),
                                                    note(-1), R"(<MidiNoteEvent Duration="1.5x" />)",
                                                    R"(<MidiNoteEvent Duration=" 2" />)", note(3)})}))),
         beats({{1, 3}}), 1, 1},
        {"only switched-off notes", liveSet(midiTrack(1, clip({keyTrack("60", {note(1, false), note(2, false)})}))),
         beats({}), 0, 0},
        {"key -1 is B, a bad key skips its key track",
         liveSet(midiTrack(1, clip({keyTrack("-1", {note(1)}), keyTrack("6x", {note(5)}),
                                    R"(<KeyTrack Id="9"><Notes>)" + note(7) + "</Notes></KeyTrack>"}))),
         beats({{11, 1}}), 1, 1},
        {"a note without its end takes the rest of the key track",
         liveSet(midiTrack(1, clip({keyTrack("62", {R"(<MidiNoteEvent Time="0" Duration="2" >)", note(5)})}))),
         beats({{2, 2}}), 1, 1},
        {"spaced attribute preferred, bare one as fallback",
         liveSet(midiTrack(1, clip({keyTrack("64", {R"(<MidiNoteEvent OldDuration="9" Duration="2" />)",
                                                    "<MidiNoteEvent Time=\"0\"\nDuration=\"3\" />"})}))),
         beats({{4, 5}}), 2, 1},
        {"an unterminated MIDI track is not read",
         liveSet(midiTrack(1, clip({keyTrack("60", {note(1)})})) + R"(<MidiTrack Id="2">)" +
                 clip({keyTrack("62", {note(1)})})),
         beats({{0, 1}}), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto notes = MIDIKey::notes(c.xml);
        EXPECT_EQ(notes.beats, c.beats);
        EXPECT_EQ(notes.noteCount, c.noteCount);
        EXPECT_EQ(notes.tracks, c.tracks);
    }
}

TEST(AbletonMIDIKey, SixteenNotesAreNeededForAKey) {
    MIDIKey::Notes notes;
    notes.beats = beats({{0, 4}, {2, 2}, {4, 3}, {5, 2}, {7, 4}, {9, 2}, {11, 2}});
    notes.noteCount = 15;
    notes.tracks = 1;
    EXPECT_EQ(MIDIKey::key(notes), std::nullopt);
    notes.noteCount = 16;
    std::vector<double> shares = notes.beats;
    for (double& s : shares) s /= 19;
    const auto key = MIDIKey::key(notes);
    ASSERT_TRUE(key);
    EXPECT_EQ(key, MusicAnalysis::keyOfProfile(shares));

    notes.beats = beats({});
    EXPECT_EQ(MIDIKey::key(notes), std::nullopt);
    notes.beats.clear();
    EXPECT_EQ(MIDIKey::key(notes), std::nullopt);
}

TEST(AbletonMIDIKey, SectionsAndAttributes) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(MIDIKey::sections("a<x 1</x>b<x 2</x><x 3", "<x ", "</x>"), (V{"<x 1</x>", "<x 2</x>"}));
    EXPECT_EQ(MIDIKey::sections("</x><x </x>", "<x ", "</x>"), (V{"<x </x>"}));
    EXPECT_EQ(MIDIKey::sections("nothing", "<x ", "</x>"), V{});

    EXPECT_EQ(MIDIKey::attribute(R"(<a Value="1" />)", 0, "Value"), "1");
    EXPECT_EQ(MIDIKey::attribute(R"(<a Value="1" /><b Value="2" />)", 5, "Value"), "2");
    EXPECT_EQ(MIDIKey::attribute(R"(<a Value="" />)", 0, "Value"), "");
    EXPECT_EQ(MIDIKey::attribute(R"(<a Value="1 /><b X="2" />)", 0, "Value"), "1 /><b X=");
    EXPECT_EQ(MIDIKey::attribute(R"(<a Value="1)", 0, "Value"), std::nullopt);
    EXPECT_EQ(MIDIKey::attribute(R"(<a Other="1" />)", 0, "Value"), std::nullopt);
    EXPECT_EQ(MIDIKey::attribute("x", 5, "Value"), std::nullopt);
}

TEST(AbletonMIDIKey, FilesThatGiveNoNotes) {
    TempDir dir;
    EXPECT_EQ(MIDIKey::notesOfFile(dir / "missing.als"), std::nullopt);
    ASSERT_TRUE(Files::writeAtomically(dir / "cut.als", gzipped(song()).substr(0, 40)));
    EXPECT_EQ(MIDIKey::notesOfFile(dir / "cut.als"), std::nullopt);
    ASSERT_TRUE(Files::writeAtomically(dir / "latin1.als", liveSet("<MidiTrack Id=\"1\">\xE9</MidiTrack>")));
    EXPECT_EQ(MIDIKey::notesOfFile(dir / "latin1.als"), std::nullopt);
    // Plain XML is read as it is.
    ASSERT_TRUE(Files::writeAtomically(dir / "plain.als", song()));
    EXPECT_EQ(MIDIKey::notesOfFile(dir / "plain.als"), MIDIKey::notes(song()));
}

}  // namespace
}  // namespace tavrel::test
