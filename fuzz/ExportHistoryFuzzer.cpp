// The export history file as it may be found on disk: any bytes decode to a
// history or to nothing, never a crash, and what decodes is written back and
// read again unchanged.

#include "FuzzCheck.h"
#include "QVXCore/Export/ExportHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    const auto history = ExportHistory::decode(fuzz::text(data, size));
    if (!history) return 0;
    const auto again = ExportHistory::decode(ExportHistory::encode(*history));
    fuzz::check(again.has_value() && *again == *history);
    return 0;
}
