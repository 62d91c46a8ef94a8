#include "QVXCore/Cleanup/PhraseGainWriter.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Cleanup/LogicCleanupDriver.h"
#include "QVXCore/Cleanup/LogicRegionGain.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicPlayhead.h"
#include "QVXCore/Logic/LogicPosition.h"
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/TrackSelection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::PhraseGainWriter {

using platform::AXElement;

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

std::filesystem::path standardised(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// A span needs a length that is not negative and an end that fits 64 bits.
bool playable(const LogicArrangement::Region& region) {
    return region.length >= 0 && region.offset <= std::numeric_limits<int64_t>::max() - region.length;
}

}  // namespace

Planned plan(const Cleanup::Analysis& analysis, const std::filesystem::path& take, int trackNumber,
             const LogicArrangement& arrangement) {
    const auto& gains = analysis.phraseGainsDb;
    if (std::ranges::all_of(gains, [](double gain) { return gain == 0; }))
        return {std::nullopt, "No phrase needs moving."};

    auto regions = arrangement.regions(trackNumber);
    std::ranges::stable_sort(regions, {}, &LogicArrangement::Region::start);
    const auto wanted = standardised(take);

    // A region of the take whose frames cannot make a span (a negative
    // length, an end beyond 64 bits) is left out of the plan, but it is on
    // the track all the same: it keeps its place in the numbering and in
    // regionCount, which the writer checks against what Logic shows.
    std::vector<int> kept;
    std::vector<Cleanup::PhraseLevels::Span> spans;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const auto& region = regions[i];
        if (standardised(region.file) != wanted || !playable(region)) continue;
        kept.push_back(static_cast<int>(i));
        spans.push_back({region.offset, region.offset + region.length, region.start});
    }
    if (kept.empty()) return {std::nullopt, "The track has no region playing this take in the saved project."};

    const auto pieces = Cleanup::PhraseLevels::pieces(analysis.segments, gains, spans, analysis.sampleRate,
                                                      pieceMarginSeconds);
    Plan result{trackNumber, arrangement.tempo, static_cast<int>(regions.size()), {}};
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto& region = regions[static_cast<std::size_t>(kept[k])];
        result.regions.push_back({region.start, static_cast<double>(region.length) / analysis.sampleRate, kept[k],
                                  k < pieces.size() ? pieces[k] : std::vector<Cleanup::PhraseLevels::Piece>{}});
    }
    return {std::move(result), std::nullopt};
}

int cutCount(const Plan& plan) {
    int cuts = 0;
    for (const auto& region : plan.regions) cuts += std::max(0, static_cast<int>(region.pieces.size()) - 1);
    return cuts;
}

int gainCount(const Plan& plan) {
    int count = 0;
    for (const auto& region : plan.regions)
        for (const auto& piece : region.pieces)
            if (piece.gainDb != 0) ++count;
    return count;
}

std::optional<std::pair<double, double>> gainRange(const Plan& plan) {
    std::optional<std::pair<double, double>> range;
    for (const auto& region : plan.regions)
        for (const auto& piece : region.pieces) {
            if (piece.gainDb == 0) continue;
            if (!range)
                range = {piece.gainDb, piece.gainDb};
            else
                range = {std::min(range->first, piece.gainDb), std::max(range->second, piece.gainDb)};
        }
    return range;
}

// --- Selecting ------------------------------------------------------------------------

namespace {

void clearSelection(int32_t pid) {
    if (const auto header = TrackSelection::tracksHeader(pid)) TrackSelection::select({}, *header);
    (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
}

}  // namespace

bool isSelectedAlone(int32_t pid, const std::optional<platform::AXRect>& frame) {
    const auto selected = LogicCleanupDriver::readSelection(pid);
    return selected.size() == 1 && (!frame || std::fabs(selected.front().x - frame->minX()) < 1);
}

bool selectAlone(const AXElement& region, int32_t pid) {
    clearSelection(pid);
    pause(0.3);
    pause(0.2);
    const auto frame = AXSafe::frame(region);
    if (region.setAttribute("AXSelected", true) == platform::AXError::success) {
        pause(0.25);
        if (isSelectedAlone(pid, frame)) return true;
    }
    (void)region.performAction("AXPress");
    pause(0.35);
    return isSelectedAlone(pid, frame);
}

// --- Carrying a plan out ------------------------------------------------------------------

namespace {

using Row = std::pair<LogicRegions::Region, AXElement>;

struct Mapping {
    double origin = 0;
    double scale = 0;
    double start = 0;
    double at(double t) const { return (t - start) * scale + origin; }
};

class Run {
public:
    Run(const Plan& plan, int32_t pid, const Progress& progress) : plan_(plan), pid_(pid), progress_(progress) {}

    Outcome go();

private:
    std::vector<Row> rows() const {
        std::vector<Row> mine;
        for (auto& row : LogicRegions::readWithElements(pid_))
            if (row.first.trackNumber == plan_.trackNumber) mine.push_back(std::move(row));
        std::ranges::stable_sort(mine, {}, [](const Row& row) { return row.first.x; });
        return mine;
    }

    void say(const std::string& text) const {
        if (progress_) progress_(text);
    }

    // The Undo title right after a verified step (cuts in a row share one).
    void recordUndo() {
        if (const auto title = LogicMenu::undoTitle(pid_); title && !title->empty())
            outcome_.undoSteps.push_back(*title);
    }

    Outcome stop(std::string why, bool cleanUp = true) {
        if (cleanUp && shownByRun_) tidy();
        outcome_.stoppedAt = std::move(why);
        return outcome_;
    }

    void tidy() {
        (void)LogicMenu::press({"View", "Inspector"}, pid_);
        clearSelection(pid_);
        pause(0.3);
    }

    std::optional<Outcome> showGain();
    std::optional<Outcome> cut(std::size_t regionIndex, const Cleanup::PhraseLevels::Piece& piece);
    std::optional<Outcome> gain(std::size_t regionIndex, const Cleanup::PhraseLevels::Piece& piece);

    const Plan& plan_;
    int32_t pid_;
    const Progress& progress_;
    Outcome outcome_;
    bool shownByRun_ = false;
    std::vector<Mapping> mappings_;
};

std::optional<Outcome> Run::showGain() {
    if (const auto slider = LogicRegionGain::gainSlider(pid_); slider && AXSafe::number(*slider)) return std::nullopt;
    if (!LogicRegionGain::toggleInspector(pid_)) return stop("View \u203A Inspector could not be chosen.", false);
    for (int attempt = 0; attempt < 10; ++attempt) {
        pause(0.2);
        const auto slider = LogicRegionGain::gainSlider(pid_);
        if (slider && AXSafe::number(*slider)) {
            shownByRun_ = true;
            return std::nullopt;
        }
    }
    shownByRun_ = true;
    return stop("The Region inspector's Gain was not found, even with the inspector shown.");
}

std::optional<Outcome> Run::cut(std::size_t regionIndex, const Cleanup::PhraseLevels::Piece& piece) {
    const double t = piece.from;
    say(fmt::format("cutting at {:.2f} s", t));
    const auto position = LogicPosition::fromSeconds(4, t, plan_.tempo);
    if (!position) return stop("A cut before bar 1.");
    if (!LogicPlayhead::goTo(*position, pid_).wasMoved())
        return stop(fmt::format("The playhead could not be put at {} {} {} {}.", (*position)[0], (*position)[1],
                                (*position)[2], (*position)[3]));
    const auto before = rows();
    const double c = mappings_[regionIndex].at(t);
    const auto under = std::ranges::find_if(before, [&](const Row& row) {
        return row.first.x < c - 0.5 && row.first.x + row.first.width > c + 0.5;
    });
    if (under == before.end()) return stop(fmt::format("No region of the track is under {:.2f} s on screen.", t));
    if (!selectAlone(under->second, pid_)) return stop("The region to cut could not be selected alone.");
    if (auto why = LogicSplit::atPlayhead(pid_)) return stop(*why);

    const auto after = rows();
    std::vector<double> edges;
    for (const auto& row : after)
        if (std::ranges::none_of(before, [&](const Row& old) { return std::fabs(old.first.x - row.first.x) < 0.5; }))
            edges.push_back(row.first.x);
    if (after.size() != before.size() + 1 || edges.size() != 1 || std::fabs(edges.front() - c) > 2) {
        std::string listed;
        for (double edge : edges) listed += (listed.empty() ? "" : ", ") + fmt::format("{:.1f}", edge);
        return stop(fmt::format("The cut is not where it was meant to be (expected at x {:.1f}; new edges {}). Stopped.",
                                c, listed));
    }
    ++outcome_.cutsMade;
    outcome_.steps.push_back(fmt::format("cut at {:.3f} s", t));
    recordUndo();
    return std::nullopt;
}

std::optional<Outcome> Run::gain(std::size_t regionIndex, const Cleanup::PhraseLevels::Piece& piece) {
    say(fmt::format("{:+.1f} dB at {:.2f} s", piece.gainDb, piece.from));
    const auto& mapping = mappings_[regionIndex];
    const auto now = rows();
    const double x = mapping.at(piece.from);
    const double width = (piece.to - piece.from) * mapping.scale;
    const auto found = std::ranges::find_if(now, [&](const Row& row) {
        return std::fabs(row.first.x - x) <= 2 && std::fabs(row.first.width - width) <= 3;
    });
    if (found == now.end()) return stop(fmt::format("The piece at {:.2f} s is not on screen as cut.", piece.from));
    if (!selectAlone(found->second, pid_)) return stop("A piece could not be selected alone.");
    const auto current = LogicRegionGain::read(pid_);
    if (!current) return stop("The Region inspector's Gain was not found \u2014 show the inspector (I).");
    const double scaled = (*current + piece.gainDb) * 10;
    const double target = std::trunc(scaled + std::copysign(0.5, scaled)) / 10;
    if (auto why = LogicRegionGain::set(pid_, target)) return stop(*why);
    ++outcome_.gainsSet;
    outcome_.steps.push_back(fmt::format("{:.2f} s: {:.1f} \u2192 {:.1f} dB", piece.from, *current, target));
    recordUndo();
    return std::nullopt;
}

Outcome Run::go() {
    const std::string firstFailed = "The track's first region to change could not be selected.";
    if (plan_.regions.empty()) return stop(firstFailed, false);
    {
        const auto start = rows();
        const auto index = static_cast<std::size_t>(plan_.regions.front().index);
        if (plan_.regions.front().index < 0 || index >= start.size() || !selectAlone(start[index].second, pid_))
            return stop(firstFailed, false);
    }
    if (auto stopped = showGain()) return *stopped;

    clearSelection(pid_);
    pause(0.3);
    pause(0.2);

    const auto counted = rows();
    if (static_cast<int>(counted.size()) != plan_.regionCount)
        return stop(fmt::format("{} of track {}'s {} regions are in view \u2014 show the whole track (zoom out) and try "
                                "again.",
                                counted.size(), plan_.trackNumber, plan_.regionCount));
    for (const auto& region : plan_.regions) {
        const auto& row = counted[static_cast<std::size_t>(region.index)].first;
        mappings_.push_back({row.x, row.width / std::max(region.seconds, 0.000001), region.start});
    }

    for (std::size_t r = plan_.regions.size(); r-- > 0;) {
        const auto& pieces = plan_.regions[r].pieces;
        for (std::size_t p = pieces.size(); p-- > 1;)
            if (auto stopped = cut(r, pieces[p])) return *stopped;
    }
    for (std::size_t r = 0; r < plan_.regions.size(); ++r)
        for (const auto& piece : plan_.regions[r].pieces) {
            if (piece.gainDb == 0) continue;
            if (auto stopped = gain(r, piece)) return *stopped;
        }

    clearSelection(pid_);
    pause(0.3);
    if (shownByRun_) tidy();
    return outcome_;
}

}  // namespace

Outcome apply(const Plan& plan, int32_t pid, const Progress& progress) { return Run(plan, pid, progress).go(); }

}  // namespace tavrel::PhraseGainWriter
