#include "QVXCore/Cleanup/CleanupRun.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Preview/StemPreview.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tavrel::Cleanup {

std::string Item::id() const { return trackNumber ? fmt::format("track {}", *trackNumber) : url.string(); }

std::vector<Item> itemsInFolder(const std::filesystem::path& folder) {
    static const Text::Regex takeNumber("_[0-9]+$");
    std::vector<Item> items;
    for (const auto& file : StemPreview::stemFiles(folder)) {
        std::string name = file.stem().string();
        if (const auto match = takeNumber.search(name); match && match->begin > 0) name.resize(match->begin);
        items.push_back(Item{file, Kind::guess(name), true, std::nullopt, std::nullopt});
    }
    return items;
}

namespace Run {

std::vector<Analysis> analyzeItems(const std::vector<Item>& items, const Options& options,
                                   const std::function<void(std::size_t, const std::optional<Analysis>&)>& progress) {
    std::vector<Analysis> analyses;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].include) continue;
        auto analysis = Analyzer::analyze(items[i].url, items[i].kind, options.treatment(items[i].kind), options.fades);
        if (progress) progress(i, analysis);
        if (analysis) analyses.push_back(std::move(*analysis));
    }
    return analyses;
}

std::vector<Written> writeAll(const std::vector<Analysis>& analyses, const Options& options,
                              const std::filesystem::path& folder,
                              const std::function<void(std::size_t, const Written&)>& progress) {
    std::vector<Written> results;
    for (std::size_t i = 0; i < analyses.size(); ++i) {
        results.push_back(Processor::write(analyses[i], options, folder));
        if (progress) progress(i, results.back());
    }
    writeReport(results, analyses, options, folder);
    return results;
}

std::string reportText(const std::vector<Written>& written, const std::vector<Analysis>& analyses,
                       const Options& options) {
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(platform::clock().now());
    std::string text = fmt::format("# Clean-up\n\nWritten {:%Y-%m-%dT%H:%M:%SZ} with {}. The original stems were only read.\n\n",
                                   now, Product::name());
    const Fades& f = options.fades;
    text += fmt::format("Fades: in {:.0f} ms, out {:.0f} ms, {}; kept around each phrase: {:.0f} ms before, {:.0f} ms after.\n\n",
                        f.inMs, f.outMs, f.curve == Curve::equalPower ? "equal power" : "linear", f.preMs, f.postMs);
    for (std::size_t i = 0; i < analyses.size() && i < written.size(); ++i) {
        const Analysis& a = analyses[i];
        const Written& w = written[i];
        text += "## " + a.url.filename().string() + "\n\n";
        const std::string floor = a.floorIsNoise
                                      ? fmt::format("noise floor {:.0f} dBFS", a.noiseFloorDb)
                                      : fmt::format("no noise floor — its quiet end ({:.0f} dBFS) is the music", a.noiseFloorDb);
        text += fmt::format("{} · {:.1f} s · {} · loud parts {:.0f} dBFS · space under {:.0f} dBFS · phrases {:.1f} dBFS RMS · "
                            "peak {:.1f} dBFS · {} phrase(s), {} breath(s)\n\n",
                            a.kind == Kind::vocal ? "vocal" : "stem", a.seconds(), floor, a.referenceDb, a.thresholdDb,
                            a.activeRmsDb, a.peakDb, a.phraseSegments().size(), a.breathSegments().size());
        if (w.skipped) {
            text += "Not written: " + *w.skipped + "\n\n";
            continue;
        }
        for (const auto& line : w.changes) text += "- " + line + "\n";
        text += "\n";
        if (a.clippedRuns > 0) text += fmt::format("- clipped in {} place(s) in the original — not repaired\n\n", a.clippedRuns);
        text += "| | Check | Detail |\n|---|---|---|\n";
        for (const auto& check : w.checks) {
            text += fmt::format("| {} | {} | {} |\n", check.passed ? "✅" : "❌", check.name, check.detail);
        }
        text += "\n";
    }
    return text;
}

void writeReport(const std::vector<Written>& written, const std::vector<Analysis>& analyses, const Options& options,
                 const std::filesystem::path& folder) {
    (void)Files::writeAtomically(folder / reportName, reportText(written, analyses, options));
}

}  // namespace Run

}  // namespace tavrel::Cleanup
