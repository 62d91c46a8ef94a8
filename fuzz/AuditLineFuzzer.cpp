// Lines of the rename audit log, which anything may have written to: an
// entry or none, and an entry read writes back as a line that reads the same.

#include "FuzzCheck.h"
#include "QVXCore/Logic/RenameAuditLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto line = tavrel::fuzz::text(data, size);

    (void)tavrel::AuditLog::parseTimestamp(line);
    const auto entry = tavrel::AuditEntry::fromJsonLine(line);
    if (!entry) return 0;
    const std::string written = entry->jsonLine();
    check(written.find('\n') == std::string::npos);
    check(tavrel::AuditEntry::fromJsonLine(written) == entry);
    return 0;
}
