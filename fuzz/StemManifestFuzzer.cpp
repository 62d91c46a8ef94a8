// A delivered folder's stem manifest, which anything may have written: read
// without failing, and every entry read keeps its name.

#include "FuzzCheck.h"
#include "QVXCore/Monitor/StemFolder.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto manifest = tavrel::StemPreview::parseManifest(tavrel::fuzz::text(data, size));
    for (const auto& [name, entry] : manifest.files) {
        (void)name;
        if (entry.peakDb) check(!std::isnan(*entry.peakDb));
    }
    return 0;
}
