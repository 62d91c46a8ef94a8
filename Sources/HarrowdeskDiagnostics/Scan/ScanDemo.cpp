// Staging finished state into the model, and the demo session.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/Logic/RenamePlanner.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"

#include <algorithm>

namespace tavrel::app {

void ScanViewModel::stage(SessionScan read, std::map<int, AudioAnalysis> analyses,
                          std::optional<ProjectSummary> summary, std::map<int, std::vector<std::string>> regionNames,
                          DAWKind daw) {
    update([&](State& s) {
        s.isSample = true;
        s.sessionDAW = daw;
        if (daw == DAWKind::proTools) s.proTools.kind = ProToolsState::Kind::matching;
        s.lastScan = read;
        s.scan = read;
        s.audioAnalyses = std::move(analyses);
        s.regionNames = std::move(regionNames);
        s.sessionSummary = std::move(summary);
    });
    refreshSuggestions();
}

void ScanViewModel::stageEdits(const std::map<int, std::string>& typed) {
    update([&](State& s) {
        for (const auto& [number, name] : typed) {
            s.edits.insert_or_assign(number, name);
            const auto row = std::ranges::find_if(s.rows, [&](const ReviewRow& r) { return r.id() == number; });
            if (row != s.rows.end() &&
                RenamePlanner::willChange({row->id(), row->track.name, row->suggestion.suggestedName}, s.edits))
                s.included.insert(number);
        }
    });
}

void ScanViewModel::enterDemo() {
    stageDemoSession(*this);
    update([](State& s) {
        s.isDemo = true;
        s.demoNote.reset();
        s.included.clear();
        for (const auto& row : s.rows)
            if (!row.suggestion.needsReview) s.included.insert(row.id());
    });
}

void ScanViewModel::leaveDemo() {
    if (!state_.isDemo) return;
    update([](State& s) {
        s.isDemo = false;
        s.isSample = false;
        s.isPlayingDemo = false;
        s.demoNote.reset();
        s.nameReveal.reset();
        s.lastScan.reset();
        s.scan.reset();
        s.rows.clear();
        s.edits.clear();
        s.included.clear();
        s.chosenKinds.clear();
        s.audioAnalyses.clear();
        s.regionNames.clear();
        s.sessionSummary.reset();
        s.selectedTrack.reset();
    });
}

}  // namespace tavrel::app
