// Song records read from outside: the song drive's listings and songs, the
// notes page, split sheets, and typed note text with its time stamps. Each
// reads or raises its own error, and what reads writes back to itself.

#include "FuzzCheck.h"
#include "QVXCore/Backup/OskivaDrive.h"
#include "QVXCore/Songs/LyricsExport.h"
#include "QVXCore/Songs/NoteThreads.h"
#include "QVXCore/Songs/SongJson.h"
#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Songs/SplitSheet.h"
#include "QVXCore/Support/Text.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    const auto input = tavrel::fuzz::text(data, size);

    if (const auto json = Json::parse(input)) {
        const auto attempt = [](auto&& read) {
            try {
                read();
            } catch (const SongJson::DecodeError& error) {
                check(*error.what() != '\0');
            }
        };
        attempt([&] {
            const auto listing = OskivaDrive::listingFromJSON(*json);
            const auto again = OskivaDrive::listingFromJSON(OskivaDrive::toJSON(listing));
            check(again.songs.size() == listing.songs.size());
            (void)OskivaDrive::storedBytes(listing.songs);
        });
        attempt([&] {
            const auto song = OskivaDrive::songFromJSON(*json);
            check(OskivaDrive::songFromJSON(OskivaDrive::toJSON(song)).versions.size() == song.versions.size());
            if (const auto* latest = song.latestVersion()) (void)song.versionBefore(*latest);
            if (song.versions.size() >= 2)
                (void)OskivaDrive::Change::between(song.versions[0].files, song.versions[1].files);
        });
        attempt([&] {
            const auto page = SongNotes::pageFromJSON(*json);
            check(SongNotes::pageFromJSON(SongNotes::toJSON(page)).notes.size() == page.notes.size());
            const auto open = SongNotes::openCounts(page.notes);
            check(open.total() <= static_cast<std::int64_t>(page.notes.size()));
        });
        attempt([&] {
            const auto sheet = splitSheetFromJSON(*json);
            check(splitSheetFromJSON(toJSON(sheet)).hasSameContent(sheet));
            if (auto problem = sheet.validate()) check(Text::isValidUTF8(*problem) || !Text::isValidUTF8(input));
            (void)sheet.outgoingObject();
        });
    }

    if (!Text::isValidUTF8(input)) return 0;
    for (const auto& draft : SongNotes::drafts(input, std::nullopt)) check(!draft.text.empty() || draft.at);
    if (auto stamp = NoteThreads::readStamp(input)) check(stamp->seconds >= 0 && stamp->seconds <= 99 * 3600 + 59 * 61);
    check(NoteThreads::stampedLineCount(input) >= 0);
    const std::string clean = LyricsExport::cleanText(input);
    check(!clean.empty() && clean.back() == '\n');
    (void)LyricsExport::plainText(input);
    (void)NoteThreads::fileForText(input, {"Stems/01 Kick.wav", "Mix/Song.wav"});
    return 0;
}
