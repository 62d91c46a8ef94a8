// The project library's cache file, as anything may have left it on disk.
// Decoding gives the stored list or none, never a crash; what decodes
// writes back as a file that decodes to the same, and every summary's URL
// survives the trip.

#include "FuzzCheck.h"
#include "QVXCore/Projects/ProjectLibraryCache.h"
#include "QVXCore/Support/FileURL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Cache = tavrel::ProjectLibraryCache;
    const auto stored = Cache::decode(tavrel::fuzz::text(data, size));
    if (!stored) return 0;
    for (const auto& project : stored->projects) {
        (void)project.detailLine();
        check(tavrel::FileURL::path(tavrel::FileURL::text(project.url)) == project.url);
    }
    const auto again = Cache::decode(Cache::encode(*stored));
    check(again.has_value());
    check(*again == *stored);
    return 0;
}
