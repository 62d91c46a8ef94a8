// A song's ".oskiva" sidecar as another program or computer left it. It
// decodes or raises its own error; a decoded sidecar writes bytes that decode
// to it again, merges with itself to itself, and its summary reads.

#include "FuzzCheck.h"
#include "QVXCore/Songs/SongIndex.h"
#include "QVXCore/Songs/SongSidecar.h"
#include "QVXCore/Support/Text.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    SongSidecar sidecar;
    try {
        sidecar = SongSidecar::decode(tavrel::fuzz::text(data, size));
    } catch (const SongSidecar::DecodeError&) {
        return 0;
    }
    std::string bytes;
    try {
        bytes = sidecar.encoded();
    } catch (const SongSidecar::EncodeError&) {
        return 0;  // a time JSON cannot hold
    }
    check(Text::isValidUTF8(bytes));
    // Numbers may read back rounded to the shortest text; the shape may not change.
    const auto again = SongSidecar::decode(bytes);
    check(again.notes.size() == sidecar.notes.size() && again.unreadNotes.size() == sidecar.unreadNotes.size());
    check(again.deleted.size() == sidecar.deleted.size() && again.title == sidecar.title && again.format == sidecar.format);
    check(again.encoded() == bytes);

    const auto merged = SongSidecar::merge(sidecar, sidecar, std::nullopt);
    check(!merged.conflict);
    check(merged.sidecar.unreadNotes.size() <= sidecar.unreadNotes.size());
    const auto summary = SongIndex::Summary::fromSidecar(sidecar, {});
    check(summary.open.prod >= 0 && summary.open.mix >= 0);
    (void)sidecar.songNotes();
    return 0;
}
