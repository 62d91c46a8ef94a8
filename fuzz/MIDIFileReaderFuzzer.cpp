// Standard MIDI Files as anything may have left them: the reader gives notes
// in order, never reads past the end, and what it gives writes back as a
// file that reads to as many notes.

#include "FuzzCheck.h"
#include "QVXCore/Audio/MIDIFileReader.h"
#include "QVXCore/Audio/MIDIFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto events = tavrel::MIDIFileReader::parse(tavrel::fuzz::text(data, size));
    std::vector<tavrel::AudioToMIDI::Note> notes;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        check(event.pitch <= 127);
        check(event.velocity >= 1 && event.velocity <= 127);
        check(event.duration >= 0);
        if (i > 0) check(events[i - 1].start <= event.start);
        // At 120 bpm a beat is half a second.
        notes.push_back({event.start / 2, (event.start + event.duration) / 2, event.pitch, event.velocity, false});
    }
    const auto again = tavrel::MIDIFileReader::parse(tavrel::MIDIFileWriter::write(notes, false, 120));
    check(again.size() == events.size());
    return 0;
}
