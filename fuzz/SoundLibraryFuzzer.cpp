// The sound library's stored files and the recogniser's weights file, as
// anything may have left them. The index decodes to items or none, and what
// decodes writes back to the same; weights that decode classify without
// reading past their arrays.

#include "FuzzCheck.h"
#include "QVXCore/Audio/SoundLibrary.h"
#include "QVXCore/Audio/SoundRecognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    using tavrel::SoundLibraryStore;
    const auto bytes = tavrel::fuzz::text(data, size);

    if (const auto items = SoundLibraryStore::decodeIndex(bytes)) {
        const auto again = SoundLibraryStore::decodeIndex(SoundLibraryStore::encodeIndex(*items));
        check(again.has_value());
        check(*again == *items);
        for (const auto& item : *items) (void)item.musicalKey();
    }
    (void)SoundLibraryStore::decodeTexts(bytes);

    if (const auto weights = tavrel::SoundRecognizer::Weights::decode(bytes)) {
        const std::size_t inputs = weights->mean.size();
        if (inputs >= 2 && inputs < (1u << 16)) {
            const std::vector<float> print(inputs - 2, 0.25f);
            const auto ranking = tavrel::SoundRecognizer::classify(*weights, print, true, 1.0);
            check(ranking.has_value());
        }
    }
    return 0;
}
