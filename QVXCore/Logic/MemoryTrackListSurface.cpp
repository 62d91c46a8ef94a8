#include "QVXCore/Logic/MemoryTrackListSurface.h"

#include "QVXCore/Organise/Stopwatch.h"

#include <algorithm>
#include <chrono>

namespace tavrel {

namespace {

constexpr const char* stackClickTitle = "Undo Close/Disclose Track Stack";
constexpr int maxNesting = 64;

}  // namespace

MemoryTrackListSurface::MemoryTrackListSurface(std::vector<MemoryTrack> tracks)
    : MemoryTrackListSurface(std::move(tracks), Options{}) {}

MemoryTrackListSurface::MemoryTrackListSurface(std::vector<MemoryTrack> tracks, Options options)
    : tracks_(std::move(tracks)), options_(options) {
    std::sort(tracks_.begin(), tracks_.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    options_.pageSize = std::max(1, options_.pageSize);
    options_.heldAbove = std::max(0, options_.heldAbove);
    options_.heldBelow = std::max(0, options_.heldBelow);
}

namespace {

template <typename Tracks>
auto* findIn(Tracks& tracks, int number) {
    auto it = std::lower_bound(tracks.begin(), tracks.end(), number,
                               [](const MemoryTrack& t, int n) { return t.number < n; });
    return it != tracks.end() && it->number == number ? &*it : nullptr;
}

}  // namespace

MemoryTrack* MemoryTrackListSurface::find(int number) { return findIn(tracks_, number); }

const MemoryTrack* MemoryTrackListSurface::track(int number) const { return findIn(tracks_, number); }

bool MemoryTrackListSurface::shutAncestor(const MemoryTrack& t) const {
    auto parent = t.parent;
    for (int step = 0; parent && step < maxNesting; ++step) {
        const auto* p = track(*parent);
        if (!p) return false;
        if (p->isFolder && !p->open) return true;
        if (p->hidden && !hiddenShown_) return true;
        parent = p->parent;
    }
    return false;
}

std::vector<int> MemoryTrackListSurface::listed() const {
    std::vector<int> numbers;
    for (const auto& t : tracks_) {
        if (t.hidden && !hiddenShown_) continue;
        if (shutAncestor(t)) continue;
        numbers.push_back(t.number);
    }
    return numbers;
}

std::vector<int> MemoryTrackListSurface::listedNumbers() const { return listed(); }

void MemoryTrackListSurface::clampTop(std::size_t count) {
    const int last = std::max(0, static_cast<int>(count) - options_.pageSize);
    top_ = std::clamp(top_, 0, last);
}

std::vector<int> MemoryTrackListSurface::screenNumbers() const {
    const auto numbers = listed();
    const int last = std::max(0, static_cast<int>(numbers.size()) - options_.pageSize);
    const int top = std::clamp(top_, 0, last);
    const int end = std::min(static_cast<int>(numbers.size()), top + options_.pageSize);
    return {numbers.begin() + top, numbers.begin() + end};
}

std::map<int, bool> MemoryTrackListSurface::stackStates() const {
    std::map<int, bool> states;
    for (const auto& t : tracks_)
        if (t.isFolder) states[t.number] = t.open;
    return states;
}

void MemoryTrackListSurface::setHiddenShown(bool shown) { hiddenShown_ = shown; }

void MemoryTrackListSurface::rename(int number, std::string name) {
    if (auto* t = find(number)) t->name = std::move(name);
}

bool MemoryTrackListSurface::showFromTrack(int number) {
    const auto numbers = listed();
    auto it = std::find(numbers.begin(), numbers.end(), number);
    if (it == numbers.end()) return false;
    top_ = static_cast<int>(it - numbers.begin());
    clampTop(numbers.size());
    return true;
}

void MemoryTrackListSurface::charge(double seconds) {
    if (seconds > 0) platform::clock().sleep(platform::Seconds(seconds));
}

void MemoryTrackListSurface::settle() {
    if (pending_.empty()) return;
    const auto now = platform::clock().monotonicNow();
    std::vector<Pending> later;
    for (auto& p : pending_) {
        if (p.due > now) {
            later.push_back(std::move(p));
            continue;
        }
        UndoStep step{{}, undoTitle_};
        for (int n : p.stacks) {
            if (auto* t = find(n)) {
                step.before.emplace_back(n, t->open);
                t->open = p.open;
            }
        }
        undoSteps_.push_back(std::move(step));
        undoTitle_ = stackClickTitle;
    }
    pending_ = std::move(later);
}

std::vector<ListRow> MemoryTrackListSurface::held(bool captureColours) {
    settle();
    charge(costs.read);
    ++reads;
    return window(captureColours);
}

std::vector<ListRow> MemoryTrackListSurface::window(bool captureColours) {
    if (!listFound) return {};
    const auto numbers = listed();
    clampTop(numbers.size());
    const int count = static_cast<int>(numbers.size());
    const int from = std::max(0, top_ - options_.heldAbove);
    const int to = std::min(count, top_ + options_.pageSize + options_.heldBelow);
    std::vector<ListRow> rows;
    rows.reserve(static_cast<std::size_t>(std::max(0, to - from)));
    for (int i = from; i < to; ++i) {
        const auto& t = *track(numbers[static_cast<std::size_t>(i)]);
        const bool onScreen = i >= top_ && i < top_ + options_.pageSize;
        ListRow row(t.number, t.name, t.isFolder, t.folderStateReadable ? std::optional<bool>(t.open) : std::nullopt,
                    onScreen, t.muted, t.soloed, t.recordEnabled, t.hasFocus, t.selected);
        if (captureColours && onScreen && t.color) captured_.insert(t.number);
        if (captured_.contains(t.number)) row.color = t.color;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ListRow> MemoryTrackListSurface::readRows() { return held(true); }

std::vector<ListRow> MemoryTrackListSurface::readRowsWithoutColours() { return held(false); }

std::optional<int> MemoryTrackListSurface::firstRowNumber() {
    settle();
    charge(costs.read);
    if (!listFound) return std::nullopt;
    const auto numbers = listed();
    clampTop(numbers.size());
    if (numbers.empty()) return std::nullopt;
    return numbers[static_cast<std::size_t>(std::max(0, top_ - options_.heldAbove))];
}

bool MemoryTrackListSurface::page(PageDirection direction) {
    settle();
    charge(costs.page);
    if (!listFound || !canPage) return false;
    const auto numbers = listed();
    clampTop(numbers.size());
    const int count = static_cast<int>(numbers.size());
    const int jump = std::max(1, options_.pageJump.value_or(options_.pageSize));
    if (direction == PageDirection::down) {
        if (top_ + options_.pageSize >= count) return false;
        top_ = std::min(top_ + jump, std::max(0, count - options_.pageSize));
    } else {
        if (top_ == 0) return false;
        top_ = std::max(0, top_ - jump);
    }
    ++pageMoves;
    if (onPage) onPage(direction);
    return true;
}

bool MemoryTrackListSurface::toggle(int number, bool withOption) {
    settle();
    charge(costs.click);
    if (!listFound) return false;
    // Only a stack the list holds has a triangle to click.
    const auto rows = window(false);
    auto it = std::find_if(rows.begin(), rows.end(), [&](const ListRow& r) { return r.number == number; });
    if (it == rows.end() || !it->isFolder || unclickable.contains(number)) return false;
    clicks.push_back(number);
    if (!stuck.contains(number)) {
        const auto* stack = track(number);
        Pending p{{number}, !stack->open, platform::clock().monotonicNow()};
        if (withOption) {
            // Option-click sets every stack inside to the same state.
            for (const auto& t : tracks_) {
                if (!t.isFolder || t.number == number) continue;
                auto parent = t.parent;
                for (int step = 0; parent && step < maxNesting; ++step) {
                    if (*parent == number) {
                        p.stacks.push_back(t.number);
                        break;
                    }
                    const auto* up = track(*parent);
                    parent = up ? up->parent : std::nullopt;
                }
            }
        }
        p.due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            platform::Seconds(options_.clickSettleSeconds));
        pending_.push_back(std::move(p));
        settle();
    }
    if (onToggle) onToggle(number);
    return true;
}

bool MemoryTrackListSurface::toggleFolder(int number) { return toggle(number, false); }

bool MemoryTrackListSurface::toggleFolderWithOption(int number) { return toggle(number, true); }

std::optional<std::string> MemoryTrackListSurface::undoTitle() {
    settle();
    return undoTitle_;
}

bool MemoryTrackListSurface::undo() {
    settle();
    if (undoSteps_.empty()) return false;
    auto step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    for (auto [n, open] : step.before)
        if (auto* t = find(n)) t->open = open;
    undoTitle_ = std::move(step.title);
    return true;
}

void MemoryTrackListSurface::pause(double seconds) {
    const auto start = platform::clock().monotonicNow();
    charge(seconds);
    Stopwatch::record("scan: fixed pauses", start);
}

std::optional<bool> MemoryTrackListSurface::toggleHiddenTracks(bool shown) {
    settle();
    charge(costs.click);
    if (!listFound || !hiddenStateReadable) return std::nullopt;
    if (hiddenShown_ == shown) return shown;
    ++hiddenPresses;
    if (hiddenToggleWorks) hiddenShown_ = shown;
    return hiddenShown_;
}

}  // namespace tavrel
