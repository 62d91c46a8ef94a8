// String tables in all their forms (".strings" text in UTF-8 or UTF-16, XML
// or binary property lists, loctables): a table, or none, never a crash.

#include "FuzzCheck.h"
#include "QVXCore/Logic/StringsFile.h"
#include "QVXCore/Support/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Strings = tavrel::StringsFile;
    const auto bytes = tavrel::fuzz::text(data, size);

    if (const auto text = Strings::decodedText(bytes)) tavrel::fuzz::check(tavrel::Text::isValidUTF8(*text));
    // Binary lists may hand back text that is not UTF-8 (bytes above 0x7F in
    // an ASCII string); only crashes are looked for here.
    (void)Strings::parseTable(bytes);
    (void)Strings::parseTables(bytes);
    return 0;
}
