#include "QVXCore/Organise/LogicStemExport.h"

#include "QVXCore/DAW/DAWNames.h"

#include <algorithm>
#include <mutex>

namespace tavrel::LogicStemExport {
namespace {

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}
Exporter& installed() {
    static Exporter exporter = logicExporter();
    return exporter;
}

}  // namespace

StemExportResult run(const StemExporter& exporter, const Request& request) {
    Exporter current;
    {
        std::lock_guard guard(lock());
        current = installed();
    }
    if (current) return current(exporter, request);
    StemExportResult result;
    result.failure = std::string(notAvailable);
    return result;
}

void install(Exporter exporter) {
    std::lock_guard guard(lock());
    installed() = std::move(exporter);
}

void reset() { install(logicExporter()); }

const std::vector<std::vector<std::string>>& knownMenuTitles() {
    static const std::vector<std::vector<std::string>> known{
        {"File", "Export", "All Tracks as Audio Files"},
        {"File", "Export", "All Tracks as Audio Files\u2026"},
    };
    return known;
}

std::vector<std::string> menuTitles() { return StemExporter::exportAllTracksPath(); }

}  // namespace tavrel::LogicStemExport
