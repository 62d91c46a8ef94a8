// What the delivery checks read back: audio files as a DAW left them,
// measured for their silent ends, summed against themselves, cut into
// windows, searched for the music's end and trimmed there, and (when the
// first byte's top bit is set) encoded to AAC. The first byte's low bits
// pick the extension; the rest is the file. Nothing crashes or hangs, no
// temporary file is left behind, and the values keep their invariants.

#include "FuzzCheck.h"
#include "QVXCore/Delivery/DeliveryAudit.h"
#include "QVXCore/Delivery/MusicEnd.h"
#include "QVXCore/StemExport/StemSum.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using tavrel::fuzz::check;
namespace fs = std::filesystem;
namespace DeliveryAudit = tavrel::DeliveryAudit;
namespace MusicEnd = tavrel::MusicEnd;
namespace StemSum = tavrel::StemSum;

fs::path folder;
fs::path temporary;

bool nothingLeftBehind() {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".trim-")) return false;
    return fs::directory_iterator(temporary) == fs::directory_iterator();
}

void audio(std::uint8_t selector, std::string_view bytes) {
    static const char* extensions[] = {"wav", "aif", "caf", "flac", "mp3", "m4a"};
    const fs::path path = folder / (std::string("Mix.") + extensions[(selector & 0x7f) % 6]);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));

    if (const auto ends = DeliveryAudit::ends(path); ends && std::isfinite(ends->seconds)) {
        check(ends->leadIn >= 0 && ends->tail >= 0);
        check(ends->leadIn <= ends->seconds && ends->tail <= ends->seconds);
    }
    if (const auto sum = DeliveryAudit::sum({path}, path)) {
        check(sum->secondsCompared >= 0 || std::isnan(sum->secondsCompared));
    } else {
        check(sum.error().kind() == DeliveryAudit::SumProblem::Kind::unreadable);
    }
    (void)DeliveryAudit::sum({path, path}, path);

    if (const auto levels = StemSum::levels({path}, 0.01))
        for (double level : levels->windows) check(level >= -200 || std::isnan(level));
    if (const auto result = StemSum::compare({path}, path, 0.05, -45)) {
        check(result->within <= result->windows);
        (void)StemSum::check(*result);
    }
    (void)StemSum::gapWindows({path, path}, path, 0.05);
    (void)StemSum::sameSoundCheck({path, path, path});

    if (const auto end = MusicEnd::end(path, MusicEnd::floorDb)) check(*end > 0);
    if (const auto cut = MusicEnd::commonEnd({path}, 0.01)) {
        try {
            (void)MusicEnd::trim(path, *cut);
        } catch (const MusicEnd::Failure&) {
        }
    }
    if (selector & 0x80) (void)DeliveryAudit::aacProbe(path);
    check(nothingLeftBehind());
    fs::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string made = (fs::temp_directory_path() / "tavrel-audit-fuzz-XXXXXX").string();
    if (!::mkdtemp(made.data())) std::abort();
    folder = made;
    temporary = folder / "tmp";
    fs::create_directories(temporary);
    // The AAC probe's folders go here, where the run can see them.
    setenv("TMPDIR", temporary.c_str(), 1);
    std::atexit([] {
        std::error_code error;
        fs::remove_all(folder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    audio(data[0], tavrel::fuzz::text(data + 1, size - 1));
    return 0;
}
