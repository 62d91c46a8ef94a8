#include "QVXCore/Cleanup/VocalPrep.h"

#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

namespace tavrel::VocalPrep {

namespace fs = std::filesystem;

Cleanup::Options options() {
    Cleanup::Options result;
    result.vocal = Cleanup::Treatment{Cleanup::Space{Cleanup::Space::silence},
                                      Cleanup::Breaths{Cleanup::Breaths::lower, 8},
                                      Cleanup::GainTarget{Cleanup::GainTarget::off},
                                      Cleanup::Sensitivity::normal,
                                      std::nullopt,
                                      0.5,
                                      4.0};
    result.instrument = Cleanup::defaultInstrumentTreatment();
    result.drums = Cleanup::Treatment::standard();
    return result;
}

Result run(const fs::path& folder, const Cleanup::Options& options) {
    Result result;
    std::vector<Cleanup::Item> vocals;
    for (auto& item : Cleanup::itemsInFolder(folder)) {
        if (item.kind == Cleanup::Kind::vocal) vocals.push_back(std::move(item));
    }
    if (vocals.empty()) return result;
    const fs::path kept = folder / folderName;
    std::error_code error;
    fs::create_directories(kept, error);
    if (error) {
        for (const auto& item : vocals) result.leftAlone.push_back(item.url.filename().string() + ": " + error.message());
        return result;
    }
    std::vector<Cleanup::Analysis> analyses;
    std::vector<Cleanup::Written> written;
    for (const auto& item : vocals) {
        const std::string name = item.url.filename().string();
        const fs::path place = item.url;
        const fs::path recording = kept / name;
        auto leaveAlone = [&](const std::string& reason) {
            std::error_code e;
            if (fs::exists(fs::symlink_status(recording, e)) && !fs::exists(fs::symlink_status(place, e))) {
                (void)Files::moveNoReplace(recording, place);
            }
            result.leftAlone.push_back(name + ": " + reason);
        };
        if (fs::exists(fs::symlink_status(recording, error))) {
            result.leftAlone.push_back(name + ": \u201c" + std::string(folderName) + "\u201d already holds a file of that name");
            continue;
        }
        if (auto moved = Files::moveNoReplace(place, recording); !moved) {
            result.leftAlone.push_back(name + ": " + moved.error());
            continue;
        }
        auto analysis = Cleanup::Analyzer::analyze(recording, Cleanup::Kind::vocal, options.vocal, options.fades);
        if (!analysis) {
            leaveAlone("it could not be read");
            continue;
        }
        Cleanup::Written out = Cleanup::Processor::write(*analysis, options, folder);
        const bool checksHold = std::all_of(out.checks.begin(), out.checks.end(),
                                            [](const StemCheck& c) { return c.passed || c.warning; });
        if (out.clean && !out.skipped && checksHold) {
            result.prepared.push_back(name);
            std::string joined;
            for (std::size_t i = 0; i < out.changes.size(); ++i) joined += (i ? "; " : "") + out.changes[i];
            result.changes.push_back(name + ": " + joined);
            analyses.push_back(std::move(*analysis));
            written.push_back(std::move(out));
            continue;
        }
        if (out.clean) {
            std::error_code ignored;
            fs::remove(*out.clean, ignored);
        }
        if (out.breaths) {
            std::error_code ignored;
            fs::remove(*out.breaths, ignored);
        }
        std::string reason = "it was not written";
        if (out.skipped) {
            reason = *out.skipped;
        } else if (auto failed = std::find_if(out.checks.begin(), out.checks.end(),
                                              [](const StemCheck& c) { return !c.passed && !c.warning; });
                   failed != out.checks.end()) {
            reason = failed->name + " \u2014 " + failed->detail;
        }
        leaveAlone(reason);
    }
    if (!result.prepared.empty()) {
        Cleanup::Run::writeReport(written, analyses, options, kept);
    } else {
        std::error_code ignored;
        if (fs::is_empty(kept, ignored)) fs::remove(kept, ignored);
    }
    return result;
}

std::string summary(const std::vector<std::string>& prepared, const std::vector<std::string>& leftAlone) {
    if (prepared.empty() && leftAlone.empty()) {
        return "No vocal stem among them (named vocal, vox, lead\u2026): nothing prepared.";
    }
    std::string text = fmt::format("Vocals prepared: {}", prepared.size());
    if (!prepared.empty()) text += " \u2014 originals in \u201cVocals as recorded\u201d";
    if (!leftAlone.empty()) text += fmt::format("; {} left as recorded", leftAlone.size());
    return text + ".";
}

}  // namespace tavrel::VocalPrep
