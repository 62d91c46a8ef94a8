// What Live's windows show us during an export: the text of a prompt that
// may name a set to save, the titles of its pop-up items read for digits
// and dither. Every line of the input is one text.

#include "FuzzCheck.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"

#include <string>

namespace {

using tavrel::LiveExportEnvironment;
using tavrel::MasterSpec;
using tavrel::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = tavrel::fuzz::text(data, size);
    std::size_t start = 0;
    while (start <= input.size()) {
        auto end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const auto line = input.substr(start, end - start);
        if (const auto name = LiveExportEnvironment::savePromptName(line)) {
            // The name lies inside the text, between its quotes.
            check(name->size() < line.size());
            check(line.find(*name) != std::string_view::npos);
        }
        const auto digits = LiveExportEnvironment::digits(line);
        check(digits.find_first_not_of("0123456789") == std::string::npos);
        if (!digits.empty() && digits.size() < 18)
            check(LiveExportEnvironment::digitsEqual(line, std::stoll(digits)));
        for (const auto dither : MasterSpec::Dither::allCases()) (void)LiveExportEnvironment::ditherMatches(dither, line);
        start = end + 1;
    }
    return 0;
}
