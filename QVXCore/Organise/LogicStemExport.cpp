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
    static Exporter exporter;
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

void reset() { install({}); }

const std::vector<std::vector<std::string>>& knownMenuTitles() {
    static const std::vector<std::vector<std::string>> known{
        {"File", "Export", "All Tracks as Audio Files\u2026"},
        {"File", "Export", "All Tracks as Audio Files..."},
    };
    return known;
}

std::vector<std::string> menuTitles() {
    const auto names = DAWNamesStore::load();
    const auto& known = knownMenuTitles();
    if (names.logic && names.logic->exportAllTracks &&
        std::ranges::find(known, *names.logic->exportAllTracks) != known.end())
        return *names.logic->exportAllTracks;
    return known.front();
}

}  // namespace tavrel::LogicStemExport
