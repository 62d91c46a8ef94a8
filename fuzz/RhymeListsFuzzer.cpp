// The rhyme finders' outside input: a pronouncing dictionary, the Japanese,
// Korean and Chinese word lists, and a Datamuse reply. The first byte picks
// the reader. Nothing may crash; what loads must answer lookups, and the
// dictionary's export must load back to the same export.

#include "FuzzCheck.h"
#include "QVXCore/Songs/CJKRhymes.h"
#include "QVXCore/Songs/Datamuse.h"
#include "QVXCore/Songs/Rhymes.h"
#include "QVXCore/Support/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    if (size == 0) return 0;
    const std::string_view input = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
        case 0: {
            const auto index = Rhymes::fromBytes(input);
            check(index.has_value());
            const Rhymes& r = **index;
            check(r.entryCount() >= r.wordCount());
            const std::string exported = r.webExport();
            const auto again = Rhymes::fromBytes(exported);
            check(again.has_value() && (*again)->webExport() == exported);
            const auto words = Rhymes::splitWords(input.substr(0, 200));
            if (!words.empty()) {
                const auto lookup = r.lookup(words.back(), 8);
                for (const auto& g : lookup.rhymes) check(g.words.size() <= 8 && g.syllables >= 1 && g.syllables <= 3);
                check(lookup.near.size() <= 8);
                r.scheme({std::string(input.substr(0, 100)), words.front()});
            }
            break;
        }
        case 1: {
            const auto table = CJKRhymes::parseJapanese(input);
            for (const auto& e : table.list) check(e.units.size() >= 2);
            break;
        }
        case 2: {
            const auto table = CJKRhymes::parseKorean(input);
            for (const auto& e : table.list) check(!e.units.empty());
            break;
        }
        case 3: {
            const std::size_t half = input.size() / 2;
            const auto table = CJKRhymes::parseChinese(input.substr(0, half), input.substr(half));
            for (const auto& [key, positions] : table.byLast)
                for (int p : positions) check(p >= 0 && static_cast<std::size_t>(p) < table.list.size());
            CJKRhymes::pinyinFinal(input.substr(0, 16));
            break;
        }
        case 4: {
            for (const auto& w : Datamuse::words(input)) check(!w.empty() && Text::isValidUTF8(w));
            Datamuse::requests(input.substr(0, 40));
            break;
        }
    }
    return 0;
}
