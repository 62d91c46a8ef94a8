// String tables in all their forms (".strings" text in UTF-8 or UTF-16, XML
// or binary property lists, loctables): a table, or none, never a crash.

#include "FuzzCheck.h"
#include "QVXCore/Logic/StringsFile.h"
#include "QVXCore/Support/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Strings = tavrel::StringsFile;
    const auto bytes = tavrel::fuzz::text(data, size);

    if (const auto text = Strings::decodedText(bytes)) check(tavrel::Text::isValidUTF8(*text));
    if (const auto table = Strings::parseTable(bytes)) {
        for (const auto& [key, value] : *table) check(tavrel::Text::isValidUTF8(key) && tavrel::Text::isValidUTF8(value));
    }
    if (const auto tables = Strings::parseTables(bytes)) {
        for (const auto& [language, table] : *tables) {
            check(tavrel::Text::isValidUTF8(language));
            for (const auto& [key, value] : table)
                check(tavrel::Text::isValidUTF8(key) && tavrel::Text::isValidUTF8(value));
        }
    }
    return 0;
}
