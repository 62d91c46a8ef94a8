// What an export reads back: the stored records of measured files and
// checks, and audio files as Logic, Pro Tools or Live left them. The first
// byte picks the reader:
//   f  a stored measured file (JSON)     c  a stored check (JSON)
//   n  a delivered folder's path, named in the notes store
//   t  track and file names matched to each other
// any other byte: the rest is an audio file (its extension chosen by the
// byte) that is measured, listed, verified and padded. Nothing crashes or
// hangs, and what reads back keeps its invariants.

#include "FuzzCheck.h"
#include "QVXCore/Delivery/AudioPadding.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using tavrel::fuzz::check;
namespace fs = std::filesystem;
namespace StemVerifier = tavrel::StemVerifier;

fs::path folder;

bool finite(const tavrel::StemFile& file) {
    return std::isfinite(file.sampleRate) && std::isfinite(file.seconds) && std::isfinite(file.peakDb) &&
           (!file.onlyFloorDb || std::isfinite(*file.onlyFloorDb));
}

void storedFile(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    const auto file = tavrel::StemFile::fromJson(*json);
    if (!file || !finite(*file)) return;
    check(tavrel::StemFile::fromJson(*tavrel::Json::parse(tavrel::Json::dump(file->toJson()))) == file);
    (void)file->blankNote();
}

void storedCheck(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    const auto stored = tavrel::StemCheck::fromJson(*json);
    if (!stored) return;
    check(tavrel::StemCheck::fromJson(stored->toJson()) == stored);
    check(stored->isFailure() + stored->isWarning() + stored->passed == 1);
}

void notesName(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return;
    const fs::path notes = tavrel::DeliveryNotes::notesFolder(fs::path(std::string(text)));
    check(notes.parent_path() == tavrel::DeliveryNotes::folder());
    const std::string name = notes.filename().string();
    check(name.size() >= 9 && name[name.size() - 9] == ' ');
    check(name.find_first_not_of("0123456789abcdef", name.size() - 8) == std::string::npos);
}

void names(std::string_view text) {
    std::vector<std::string> tracks, files;
    std::string current;
    bool inFiles = false;
    for (char ch : text) {
        if (ch == '\n' || ch == '|') {
            (inFiles ? files : tracks).push_back(current);
            current.clear();
            if (ch == '|') inFiles = true;
        } else {
            current += ch;
        }
    }
    (inFiles ? files : tracks).push_back(current);
    const auto missing = StemVerifier::tracksWithoutFile(tracks, files);
    check(missing.size() <= tracks.size());
    for (const auto& track : tracks) check(StemVerifier::nameVariants(track).size() <= 3);
}

void audio(std::uint8_t selector, std::string_view bytes) {
    static const char* extensions[] = {"wav", "aif", "caf", "flac", "mp3", "m4a"};
    const fs::path path = folder / (std::string("Stem.") + extensions[selector % 6]);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));

    StemVerifier::resetCacheForTests();
    const auto measured = StemVerifier::measureFile(path, StemVerifier::measuringFloorDb);
    if (measured) {
        check(measured->frames >= 0);
        check(measured->channels >= 1);
        check(measured->peakDb >= -200 || std::isnan(measured->peakDb));
        check(!(measured->silent && measured->onlyFloorDb));
        check(StemVerifier::measureFile(path, StemVerifier::measuringFloorDb) == measured ||
              !finite(*measured));
        if (measured->frames < 200000) {
            try {
                (void)tavrel::AudioPadding::pad(path, measured->frames + 100);
            } catch (const tavrel::AudioPadding::Failure&) {
            }
        }
    }
    StemVerifier::Inputs inputs{folder, tavrel::DeliverySpec::mixEngineer(), 48000.0, {"Stem"}, {"Stem"}, {}, {}};
    const auto verified = StemVerifier::verify(inputs);
    check(!verified.checks.empty());
    for (const auto& entry : fs::directory_iterator(folder)) check(!entry.path().filename().string().starts_with(".padding-"));
    fs::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string made = (fs::temp_directory_path() / "tavrel-stem-fuzz-XXXXXX").string();
    if (!::mkdtemp(made.data())) std::abort();
    folder = made;
    tavrel::DeliveryNotes::setFolder(folder / "notes");
    std::atexit([] {
        std::error_code error;
        fs::remove_all(folder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto rest = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
        case 'f': return storedFile(rest), 0;
        case 'c': return storedCheck(rest), 0;
        case 'n': return notesName(rest), 0;
        case 't': return names(rest), 0;
        default: return audio(data[0], rest), 0;
    }
}
