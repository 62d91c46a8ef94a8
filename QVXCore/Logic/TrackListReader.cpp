#include "QVXCore/Logic/TrackListReader.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavrel::TrackListReader {

namespace {

constexpr double stackWaitSeconds = 2.0;
constexpr double stackPollSeconds = 0.08;
constexpr int scrollSteps = 400;
constexpr int seekMoves = 200;
constexpr int openingCycles = 100;
constexpr int revealPasses = 4;
constexpr int maxStacksOpenedWhileScrolling = 8;
constexpr int maxReversals = 4;
constexpr int bringIntoViewCycles = 12;
constexpr std::string_view gapSentence =
    "The list moved further in one page than Logic holds, so some rows may never have been read.";

bool sameName(std::string_view a, std::string_view b) { return a == b || Text::canonicallyEqual(a, b); }

std::optional<std::size_t> indexOf(int number, const std::vector<ListRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].number == number) return i;
    return std::nullopt;
}

bool holds(const std::vector<ListRow>& rows, int number) { return indexOf(number, rows).has_value(); }

// Open as read after a click: the triangle says so, or (unknown) the first
// member directly follows.
bool readsOpen(int number, const std::vector<ListRow>& rows) {
    auto i = indexOf(number, rows);
    if (!i) return false;
    const auto& row = rows[*i];
    if (row.folderOpen) return *row.folderOpen;
    return *i + 1 < rows.size() && rows[*i + 1].number == number + 1;
}

bool readsShut(int number, const std::vector<ListRow>& rows) {
    auto i = indexOf(number, rows);
    return i && rows[*i].isFolder && isShutStack(rows[*i], rows);
}

bool anyOffScreen(const std::vector<ListRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ListRow& r) { return !r.onScreen; });
}

std::optional<std::size_t> firstOnScreen(const std::vector<ListRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].onScreen) return i;
    return std::nullopt;
}

std::optional<std::size_t> lastOnScreen(const std::vector<ListRow>& rows) {
    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows[i].onScreen) return i;
    return std::nullopt;
}

std::string joined(const std::vector<int>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(numbers[i]);
    }
    return out;
}

void addProblem(Work& w, std::string sentence) { w.problems.push_back(std::move(sentence)); }

// True, and the read stopped, once the user has asked drives to stop.
bool escPressed(Work& w) {
    if (DriveStop::isPressed()) w.aborted = true;
    return w.aborted;
}

// One page move of a read, within its limits; counted in pages and offset.
// Esc is looked at before every move, strides included.
bool pageWithinLimits(Work& w, PageDirection direction) {
    if (escPressed(w) || w.pageLimitReached() || w.timeUp()) return false;
    if (!w.surface.page(direction)) return false;
    ++w.pages;
    w.offset += direction == PageDirection::down ? 1 : -1;
    return true;
}

// No unhandled shut stack among the held rows above the first on-screen row.
bool clearAboveScreen(const Work& w, const std::vector<ListRow>& rows) {
    auto first = firstOnScreen(rows);
    if (!first) return true;
    for (std::size_t i = 0; i < *first; ++i) {
        const auto& row = rows[i];
        if (row.isFolder && !w.isHandled(row.number) && isShutStack(row, rows)) return false;
    }
    return true;
}

// The top as judged from one read of the held rows.
bool atTop(const Work& w, const std::vector<ListRow>& rows) {
    if (rows.empty() || rows.front().number != 1) return false;
    return !w.openFolders || clearAboveScreen(w, rows);
}

bool reachTop(Work& w) {
    if (atTop(w, w.current)) return true;
    if (!w.current.empty() && anyOffScreen(w.current) && w.current.front().onScreen) return true;

    for (;;) {
        if (escPressed(w)) return false;
        if (w.openFolders) {
            if (atTop(w, w.surface.readRows())) return true;
        } else if (w.surface.firstRowNumber() == 1) {
            return true;
        }
        if (!pageWithinLimits(w, PageDirection::up)) break;
    }
    if (w.aborted || w.pageLimitReached() || w.timeUp()) return false;
    // The list would not go further up: it is at the top when nothing is
    // held above the screen.
    const auto rows = w.surface.readRows();
    return rows.empty() || rows.front().onScreen;
}

// Paging down; true when the bottom was reached.
bool pageDown(Work& w, bool& gapNoted) {
    bool steppedBack = false;
    for (;;) {
        if (escPressed(w)) return false;
        if (!w.current.empty() && anyOffScreen(w.current) && w.current.back().onScreen) return true;

        const int stride = steppedBack ? 1
                                       : pageStride(w.current, w.openFolders,
                                                    [&w](int number) { return w.isHandled(number); });
        int moved = 0;
        while (moved < stride && pageWithinLimits(w, PageDirection::down)) ++moved;
        if (w.aborted) return false;

        if (moved == 0) {
            if (w.pageLimitReached() || w.timeUp()) return false;
            w.current = w.surface.readRows();
            const bool bottom = w.current.empty() || w.current.back().onScreen;
            if (!merge(w, w.current)) return false;
            return bottom;
        }

        const auto before = w.current;
        w.current = w.surface.readRows();
        if (hasGap(before, w.current)) {
            if (moved > 1) {
                int back = 0;
                while (back < moved - 1 && pageWithinLimits(w, PageDirection::up)) ++back;
                if (w.aborted) return false;
                w.current = w.surface.readRows();
                steppedBack = true;
            }
            // A single page that jumps past everything held is the same loss.
            if (hasGap(before, w.current) && !gapNoted) {
                addProblem(w, std::string(gapSentence));
                gapNoted = true;
            }
        }
        if (!merge(w, w.current)) return false;
        if (w.openFolders) openShutStacks(w);
        if (w.aborted) return false;
    }
}

// Shut as judged along the read order: the gap after it is its members.
bool shutInOrder(const ListRow& row, std::size_t index, const std::vector<int>& order) {
    if (!row.isFolder) return false;
    if (row.folderOpen) return !*row.folderOpen;
    return index + 1 >= order.size() || order[index + 1] > row.number + 1;
}

std::vector<int> allNumbers(const std::vector<std::pair<int, int>>& ranges) {
    std::vector<int> numbers;
    for (auto [lo, hi] : ranges)
        for (int n = lo; n <= hi; ++n) numbers.push_back(n);
    return numbers;
}

void seekMissing(Work& w) {
    for (auto [lo, hi] : missingRanges(w.order, w.seen)) {
        for (int n = lo; n <= hi; ++n) {
            if (w.seen.contains(n)) continue;
            if (!seekTrack(w, n)) break;
        }
        if (w.aborted) return;
    }
}

}  // namespace

// Work

Work::Work(TrackListSurface& surface, bool openFolders, Limits limits, Now now)
    : surface(surface),
      openFolders(openFolders),
      limits(limits),
      now(now ? std::move(now) : Now([] { return platform::clock().monotonicNow(); })),
      start(this->now()) {}

bool Work::isHandled(int number) const {
    return std::find(opened.begin(), opened.end(), number) != opened.end() || failed.contains(number) ||
           std::find(recalled.begin(), recalled.end(), number) != recalled.end();
}

bool Work::timeUp() const { return std::chrono::duration<double>(now() - start).count() > limits.budgetSeconds; }

// Merging

bool merge(Work& w, const std::vector<ListRow>& rows) {
    for (const auto& row : rows) {
        auto it = w.seen.find(row.number);
        if (it == w.seen.end()) continue;
        if (!sameName(it->second.name, row.name)) {
            addProblem(w, fmt::format("Track {} reported two different names while the list moved; the read was "
                                      "stopped and nothing from it is used.",
                                      row.number));
            w.aborted = true;
            return false;
        }
        auto colour = it->second.color;
        it->second = row;
        if (!row.color) it->second.color = colour;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (w.seen.contains(row.number)) continue;
        w.seen.emplace(row.number, row);
        // After the row above it in this read; else by number.
        auto where = w.order.end();
        bool placed = false;
        if (i > 0) {
            auto above = std::find(w.order.begin(), w.order.end(), rows[i - 1].number);
            if (above != w.order.end()) {
                where = std::next(above);
                placed = true;
            }
        }
        if (!placed) where = std::find_if(w.order.begin(), w.order.end(), [&](int n) { return n > row.number; });
        w.order.insert(where, row.number);
    }
    return true;
}

// Missing numbers

std::vector<std::pair<int, int>> missingRanges(const std::vector<int>& order, const std::map<int, ListRow>& seen) {
    std::vector<std::pair<int, int>> ranges;
    int expected = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int b = order[i];
        if (b > expected) {
            bool explained = false;
            if (i > 0) {
                auto it = seen.find(order[i - 1]);
                if (it != seen.end() && it->second.isFolder) {
                    const auto& stack = it->second;
                    explained = stack.folderOpen ? !*stack.folderOpen : b > stack.number + 1;
                }
            }
            if (!explained) ranges.emplace_back(expected, b - 1);
        }
        expected = std::max(expected, b + 1);
    }
    return ranges;
}

std::string rangeText(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string out;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(numbers[i]);
        if (j > i) out += "\u2013" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return out;
}

bool seekTrack(Work& w, int number) {
    for (int moves = 0;;) {
        w.current = w.surface.readRows();
        if (!merge(w, w.current)) return false;
        if (w.seen.contains(number)) return true;
        const auto& rows = w.current;
        if (rows.empty()) return false;
        if (rows.front().number < number && number < rows.back().number) return false;
        if (anyOffScreen(rows)) {
            const auto& edge = number < rows.front().number ? rows.front() : rows.back();
            if (edge.onScreen) return false;
        }
        if (moves >= seekMoves) return false;
        const auto direction = number >= rows.front().number ? PageDirection::down : PageDirection::up;
        if (!pageWithinLimits(w, direction)) return false;
        ++moves;
    }
}

// Paging

int pageStride(const std::vector<ListRow>& rows, bool openFolders, const std::function<bool(int)>& isHandled) {
    const auto visible = static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const ListRow& r) { return r.onScreen; }));
    if (visible == 0 || visible == static_cast<int>(rows.size())) return 1;
    const auto last = *lastOnScreen(rows);
    if (openFolders) {
        for (std::size_t i = last; i < rows.size(); ++i) {
            const auto& row = rows[i];
            if (row.isFolder && !(isHandled && isHandled(row.number)) && isShutStack(row, rows)) return 1;
        }
    }
    const int below = static_cast<int>(rows.size() - last - 1);
    const int stride = below / visible;
    if (stride > 7) return 8;
    if (stride < 2) return 1;
    return stride;
}

bool hasGap(const std::vector<ListRow>& before, const std::vector<ListRow>& after) {
    if (before.empty() || after.empty()) return false;
    std::set<int> numbers;
    for (const auto& r : before) numbers.insert(r.number);
    return std::none_of(after.begin(), after.end(), [&](const ListRow& r) { return numbers.contains(r.number); });
}

// The read

Result read(TrackListSurface& surface, bool openFolders, bool revealHidden, Limits limits,
            const std::optional<std::string>& memoryKey, const WhileOpen& whileOpen, Now now) {
    Work w(surface, openFolders, limits, std::move(now));

    std::optional<std::string> startTitle;
    if (memoryKey) {
        if (openFolders) startTitle = surface.undoTitle();
        // A failed recall drops the key's book, so a plain read empties it.
        w.remembered = FolderMemory::recall(*memoryKey, startTitle);
    }

    // First page.
    w.current = surface.readRows();
    merge(w, w.current);
    if (auto first = firstOnScreen(w.current)) w.anchor = w.current[*first].number;

    const bool topReached = reachTop(w);
    if (topReached && !w.aborted) {
        w.current = surface.readRows();
        merge(w, w.current);
    }
    if (openFolders && !w.aborted) openShutStacks(w);

    bool gapNoted = false;
    bool bottomReached = false;
    if (!w.aborted) bottomReached = pageDown(w, gapNoted);

    const bool bothEnds = topReached && bottomReached;
    if (!w.aborted && !bothEnds) {
        if (w.pageLimitReached())
            addProblem(w, fmt::format("Stopped after {} pages.", w.pages));
        else if (w.timeUp())
            addProblem(w, "Stopped: out of time.");
        else
            addProblem(w, "Logic would not move the track list, so only the rows it holds around the screen were read.");
    }

    // Only a read that reached both ends can tell a missing number from one
    // it never came to.
    std::vector<int> missing;
    if (!w.aborted && bothEnds) {
        seekMissing(w);
        missing = allNumbers(missingRanges(w.order, w.seen));
    }

    // Hidden tracks.
    bool showedHidden = false;
    std::vector<int> hiddenNumbers;
    if (revealHidden && !missing.empty() && !w.aborted && surface.toggleHiddenTracks(true) == true) {
        showedHidden = true;
        const std::set<int> before(w.order.begin(), w.order.end());
        for (int pass = 0; pass < revealPasses && !w.aborted; ++pass) {
            for (int n : missing) {
                if (w.seen.contains(n)) continue;
                seekTrack(w, n);
                if (w.aborted) break;
            }
            bool openedSomething = false;
            if (openFolders && !w.aborted) {
                const auto snapshot = w.order;
                for (std::size_t i = 0; i < snapshot.size() && !w.aborted; ++i) {
                    const int n = snapshot[i];
                    const auto& row = w.seen.at(n);
                    if (w.isHandled(n) || !shutInOrder(row, i, snapshot)) continue;
                    const auto openedBefore = w.opened.size();
                    if (scrollToTrack(n, surface, {}, scrollSteps)) openShutStacks(w);
                    if (w.opened.size() > openedBefore)
                        openedSomething = true;
                    else
                        w.failed.insert(n);
                }
            }
            missing = allNumbers(missingRanges(w.order, w.seen));
            if (!openedSomething) break;
        }
        for (int n : w.order)
            if (!before.contains(n)) hiddenNumbers.push_back(n);
        std::sort(hiddenNumbers.begin(), hiddenNumbers.end());
    }

    if (gapNoted && missing.empty()) {
        std::erase_if(w.problems, [](const std::string& p) {
            return p.starts_with("The list moved further in one page");
        });
    }
    if (!missing.empty() && !w.aborted) {
        addProblem(w, fmt::format("{} track number(s) are not in Logic's track list \u2014 {}. Hidden tracks (Track "
                                  "\u203a Hide) and tracks Logic does not list are not read; show them in Logic to "
                                  "include them.",
                                  missing.size(), rangeText(missing)));
    }

    if (!w.aborted && whileOpen) {
        std::vector<ListRow> rows;
        rows.reserve(w.order.size());
        for (int n : w.order) rows.push_back(w.seen.at(n));
        whileOpen(surface, rows);
    }

    Result result;

    // Stacks back.
    if (!w.opened.empty()) {
        const auto notShut = shutStacks(w.opened, surface);
        result.foldersRestored = notShut.empty();
        if (!notShut.empty())
            addProblem(w, fmt::format("{} folder(s) opened for the scan did not read as shut again: {}.", notShut.size(),
                                      joined(notShut)));
    }

    // Hidden tracks back.
    if (showedHidden) {
        const auto state = surface.toggleHiddenTracks(false);
        result.hiddenViewRestored = state == false;
        if (state != false)
            addProblem(w, "Hidden tracks were shown for the scan and did not read as hidden again. Click the H button "
                          "above the track list to hide them; nothing else changed.");
        surface.pause(0.3);
    }

    // Scroll position back.
    if (w.aborted) {
        result.scrollRestored = true;
    } else {
        bool stuck = false;
        while (w.offset != 0) {
            const auto direction = w.offset < 0 ? PageDirection::down : PageDirection::up;
            if (!surface.page(direction)) {
                stuck = true;
                break;
            }
            w.offset += w.offset < 0 ? 1 : -1;
        }
        if (w.anchor) {
            auto rows = surface.readRows();
            auto i = indexOf(*w.anchor, rows);
            result.scrollRestored = (i && rows[*i].onScreen) || scrollToTrack(*w.anchor, surface, {}, scrollSteps);
        } else {
            result.scrollRestored = !stuck;
        }
    }

    // Final rows.
    for (std::size_t i = 0; i < w.order.size(); ++i) {
        const int n = w.order[i];
        const auto& row = w.seen.at(n);
        result.rows.push_back(row);
        if (!row.isFolder || std::find(w.recalled.begin(), w.recalled.end(), n) != w.recalled.end()) continue;
        if (!shutInOrder(row, i, w.order)) continue;
        result.collapsedFolders.push_back(n);
        if (i + 1 < w.order.size() && w.order[i + 1] > n + 1) result.hiddenTrackCount += w.order[i + 1] - n - 1;
    }

    // Folder memory.
    if (memoryKey && openFolders && !w.aborted) {
        FolderMemory::Folders folders;
        for (const auto& [stack, members] : w.folderContents) {
            auto stackRow = w.seen.find(stack);
            if (stackRow == w.seen.end() || members.empty()) continue;
            const int lo = members.front();
            const int hi = members.back();
            bool usable = hi - lo + 1 == static_cast<int>(members.size());
            for (std::size_t k = 0; usable && k < members.size(); ++k)
                usable = members[k] == lo + static_cast<int>(k) && w.seen.contains(members[k]);
            if (!usable) continue;
            std::vector<ListRow> rows;
            for (int m : members) rows.push_back(w.seen.at(m));
            folders[FolderMemory::entryKey(stackRow->second, lo, hi + 1)] = std::move(rows);
        }
        std::optional<std::string> title;
        if (showedHidden)
            title = std::nullopt;
        else if (w.opened.empty())
            title = startTitle;
        else
            title = waitForUndoTitle(surface);
        FolderMemory::store(*memoryKey, title, std::move(folders));
    }

    result.opened = w.opened;
    result.pages = w.pages;
    result.aborted = w.aborted;
    result.reachedEnd = bothEnds && !w.aborted &&
                        std::none_of(w.problems.begin(), w.problems.end(), [](const std::string& p) {
                            return p.starts_with("The list moved further in one page");
                        });
    result.problems = std::move(w.problems);
    if (w.aborted) {
        result.rows.clear();
        result.collapsedFolders.clear();
    } else {
        result.folderContents = std::move(w.folderContents);
        result.recalled = std::move(w.recalled);
        result.missingNumbers = std::move(missing);
        result.hiddenNumbers = std::move(hiddenNumbers);
    }
    return result;
}

std::vector<ListRow> readAll(TrackListSurface& surface) {
    auto result = read(surface, false, false, Limits{});
    if (result.aborted) return {};
    return std::move(result.rows);
}

// Stacks

bool isShutStack(const ListRow& row, const std::vector<ListRow>& rows) {
    if (!row.isFolder) return false;
    if (row.folderOpen) return !*row.folderOpen;
    auto i = indexOf(row.number, rows);
    if (!i || *i + 1 >= rows.size()) return true;
    return rows[*i + 1].number > row.number + 1;
}

std::optional<int> nextNumber(int after, const std::vector<ListRow>& rows) {
    auto i = indexOf(after, rows);
    if (!i || *i + 1 >= rows.size()) return std::nullopt;
    return rows[*i + 1].number;
}

std::vector<ListRow> waitForStackState(int number, bool wantOpen, double timeoutSeconds, TrackListSurface& surface) {
    if (!(timeoutSeconds > 0)) return surface.readRows();
    // Counted in whole polls so that 2 seconds is exactly 25 of them.
    const int polls = std::max(1, static_cast<int>(std::ceil(timeoutSeconds / stackPollSeconds - 1e-9)));
    for (int poll = 0; poll < polls; ++poll) {
        surface.pause(stackPollSeconds);
        const auto rows = surface.readRowsWithoutColours();
        if (wantOpen ? readsOpen(number, rows) : readsShut(number, rows)) break;
    }
    return surface.readRows();
}

std::vector<int> shutStacks(const std::vector<int>& numbers, TrackListSurface& surface) {
    // Shutting is putting back: the stop that ended a run does not leave its stacks open.
    DriveStop::PuttingBack puttingBack;
    std::vector<int> notShut;
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
        const int n = *it;
        bool ok = scrollToTrack(n, surface, {}, scrollSteps) && surface.toggleFolder(n);
        if (ok) ok = readsShut(n, waitForStackState(n, false, stackWaitSeconds, surface));
        if (!ok) notShut.push_back(n);
    }
    return notShut;
}

std::optional<std::string> waitForUndoTitle(TrackListSurface& surface) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) surface.pause(0.15);
        auto title = surface.undoTitle();
        if (title && *title == stackUndoTitle) return title;
    }
    return std::nullopt;
}

namespace {

// Stacks inside a recalled stack never come on screen while it stays shut,
// so their own remembered members are taken with it; otherwise their tracks
// would seem to sit directly in the outer stack.
void recallNested(Work& w, const std::vector<ListRow>& members, int outerEnd) {
    for (const auto& member : members) {
        if (!member.isFolder || w.isHandled(member.number)) continue;
        for (int end = member.number + 2; end <= outerEnd; ++end) {
            if (!FolderMemory::memberRows(w.remembered->folders, member, member.number + 1, end)) continue;
            w.recalled.push_back(member.number);
            auto& contents = w.folderContents[member.number];
            contents.clear();
            for (int m = member.number + 1; m < end; ++m) contents.push_back(m);
            break;
        }
    }
}

}  // namespace

void openShutStacks(Work& w) {
    if (!w.openFolders || w.aborted) return;
    for (int cycle = 0; cycle < openingCycles; ++cycle) {
        w.current = w.surface.readRows();
        if (!merge(w, w.current) || w.current.empty()) return;
        const auto startRows = w.current;

        std::optional<std::size_t> candidateIndex;
        for (std::size_t i = 0; i < startRows.size(); ++i) {
            const auto& row = startRows[i];
            if (row.isFolder && row.onScreen && !w.isHandled(row.number) && isShutStack(row, startRows)) {
                candidateIndex = i;
                break;
            }
        }
        if (!candidateIndex) return;
        const ListRow candidate = startRows[*candidateIndex];
        const int number = candidate.number;
        // The number of the row after the candidate; 0 when it is the last.
        const bool hasNext = *candidateIndex + 1 < startRows.size();
        const int next = hasNext ? startRows[*candidateIndex + 1].number : 0;

        // Filled from memory while the session is unchanged and nothing read
        // contradicts it.
        if (w.remembered && hasNext && number + 1 < next) {
            auto members = FolderMemory::memberRows(w.remembered->folders, candidate, number + 1, next);
            const bool contradicted = members && std::any_of(members->begin(), members->end(), [&](const ListRow& m) {
                                          auto it = w.seen.find(m.number);
                                          return it != w.seen.end() && !sameName(it->second.name, m.name);
                                      });
            if (members && !contradicted) {
                w.recalled.push_back(number);
                auto& contents = w.folderContents[number];
                contents.clear();
                for (int m = number + 1; m < next; ++m) contents.push_back(m);
                recallNested(w, *members, next);
                if (!merge(w, *members)) return;
                if (w.aborted) return;
                continue;
            }
        }

        if (w.clicks >= w.limits.maxFolderClicks || w.timeUp()) {
            if (w.clicks >= w.limits.maxFolderClicks)
                addProblem(w, fmt::format("Stopped opening folders: the limit of {} was reached.", w.limits.maxFolderClicks));
            else
                addProblem(w, "Stopped opening folders: out of time.");
            for (const auto& row : startRows)
                if (row.isFolder) w.failed.insert(row.number);
            return;
        }

        // A click is as much a part of the drive as a page move.
        if (escPressed(w)) return;
        ++w.clicks;
        if (!w.surface.toggleFolder(number)) {
            addProblem(w, fmt::format("Folder {} could not be clicked (something else was at its place).", number));
            w.failed.insert(number);
        } else {
            const auto rows = waitForStackState(number, true, stackWaitSeconds, w.surface);
            if (!readsOpen(number, rows)) {
                addProblem(w, fmt::format("Folder {} was clicked, but it did not open. Not clicked again.", number));
                w.failed.insert(number);
            } else {
                w.opened.push_back(number);
                std::set<int> before;
                for (const auto& r : startRows) before.insert(r.number);
                std::vector<int> appeared;
                for (std::size_t i = *indexOf(number, rows) + 1; i < rows.size() && !before.contains(rows[i].number); ++i)
                    appeared.push_back(rows[i].number);
                auto& contents = w.folderContents[number];
                if (!hasNext || next == number + 1) {
                    contents = appeared;
                } else {
                    contents.clear();
                    for (int m = number + 1; m < next; ++m) contents.push_back(m);
                    if (std::any_of(appeared.begin(), appeared.end(), [&](int m) { return m <= number || m >= next; }))
                        addProblem(w, fmt::format("Folder {} showed tracks outside the numbers it hid when shut.", number));
                }
                w.current = rows;
                if (!merge(w, rows)) return;
            }
        }
        if (w.aborted) return;
    }
}

// Bringing tracks into view

namespace {

class Scroller {
public:
    Scroller(int number, TrackListSurface& surface, const OnOpened& onOpened, int maxSteps)
        : number_(number), surface_(surface), onOpened_(onOpened), maxSteps_(maxSteps) {}

    bool run() {
        if (maxSteps_ < 1) return false;
        bool hasPrevious = false;
        auto previous = PageDirection::down;
        for (;;) {
            const auto rows = surface_.readRows();
            if (auto i = indexOf(number_, rows); i && rows[*i].onScreen) return true;

            if (!holds(rows, number_) && !rows.empty() && rows.front().number < number_ &&
                number_ < rows.back().number) {
                // Hidden in a shut stack.
                if (!canOpen() || !openEnclosing(rows)) return false;
                continue;
            }

            const auto direction = directionFor(rows);
            if (hasPrevious && previous != direction && ++reversals_ >= maxReversals) return false;

            if (surface_.page(direction)) {
                ++steps_;
                previous = direction;
                hasPrevious = true;
                if (steps_ >= maxSteps_) return onScreenNow();
                continue;
            }
            if (direction == PageDirection::down && canOpen() && !rows.empty() && rows.back().onScreen) {
                // The end is visible: a shut stack near it may hide the track.
                auto stack = enclosingStack(rows);
                if (stack && rows[*stack].onScreen && openEnclosing(rows)) {
                    hasPrevious = false;
                    continue;
                }
            }
            return false;
        }
    }

private:
    bool canOpen() const { return static_cast<bool>(onOpened_) && opened_ < maxStacksOpenedWhileScrolling; }

    bool onScreenNow() {
        const auto rows = surface_.readRows();
        auto i = indexOf(number_, rows);
        return i && rows[*i].onScreen;
    }

    PageDirection directionFor(const std::vector<ListRow>& rows) const {
        auto first = firstOnScreen(rows);
        auto last = lastOnScreen(rows);
        if (first && number_ < rows[*first].number) return PageDirection::up;
        if (last && number_ > rows[*last].number) return PageDirection::down;
        if (rows.empty() || number_ >= rows.front().number) return PageDirection::down;
        return PageDirection::up;
    }

    std::optional<std::size_t> enclosingStack(const std::vector<ListRow>& rows) const {
        for (std::size_t i = rows.size(); i-- > 0;) {
            const auto& row = rows[i];
            if (row.isFolder && row.number < number_ && isShutStack(row, rows)) return i;
        }
        return std::nullopt;
    }

    bool openEnclosing(const std::vector<ListRow>& rows) {
        auto index = enclosingStack(rows);
        if (!index) return false;
        const auto& stack = rows[*index];
        const int stackNumber = stack.number;
        if (!stack.onScreen && !scrollToTrack(stackNumber, surface_, {}, maxSteps_ - steps_)) return false;
        if (!surface_.toggleFolder(stackNumber)) return false;
        if (!readsOpen(stackNumber, waitForStackState(stackNumber, true, stackWaitSeconds, surface_))) return false;
        onOpened_(stackNumber);
        ++opened_;
        return true;
    }

    int number_;
    TrackListSurface& surface_;
    const OnOpened& onOpened_;
    int maxSteps_;
    int steps_ = 0;
    int reversals_ = 0;
    int opened_ = 0;
};

}  // namespace

bool scrollToTrack(int number, TrackListSurface& surface, const OnOpened& onOpened, int maxSteps) {
    return Scroller(number, surface, onOpened, maxSteps).run();
}

bool scrollToNamedTrack(const std::string& name, int number, TrackListSurface& surface, bool ignoreNumber,
                        const OnOpened& onOpened) {
    if (!ignoreNumber && scrollToTrack(number, surface, onOpened, scrollSteps)) {
        const auto rows = surface.readRows();
        std::vector<int> named;
        for (const auto& row : rows)
            if (row.onScreen && sameName(row.name, name)) named.push_back(row.number);
        if (named.size() == 1 && named.front() == number) return true;
    }
    std::vector<int> named;
    for (const auto& row : readAll(surface))
        if (sameName(row.name, name)) named.push_back(row.number);
    if (named.size() != 1) return false;
    return scrollToTrack(named.front(), surface, onOpened, scrollSteps);
}

bool allHeld(const std::set<int>& numbers, TrackListSurface& surface) {
    const auto rows = surface.readRows();
    return std::all_of(numbers.begin(), numbers.end(), [&](int n) { return holds(rows, n); });
}

bool bringIntoView(const std::set<int>& numbers, TrackListSurface& surface) {
    if (numbers.empty()) return true;
    const int low = *numbers.begin();
    if (allHeld(numbers, surface)) return true;
    if (!scrollToTrack(low, surface, {}, scrollSteps)) return false;
    if (allHeld(numbers, surface)) return true;
    if (surface.page(PageDirection::down)) {
        bool lowGone = false;
        for (int cycle = 1;; ++cycle) {
            const auto rows = surface.readRows();
            if (rows.empty() || !holds(rows, low)) {
                lowGone = true;
                break;
            }
            if (allHeld(numbers, surface)) return true;
            if (cycle >= bringIntoViewCycles || !surface.page(PageDirection::down)) return allHeld(numbers, surface);
        }
        if (lowGone) surface.page(PageDirection::up);
    }
    return allHeld(numbers, surface);
}

std::map<std::string, int> numbersByUniqueName(const std::vector<ListRow>& rows) {
    std::map<std::string, std::pair<int, int>> counted;  // NFC name → (count, number)
    std::map<std::string, std::string> asRead;
    for (const auto& row : rows) {
        const auto key = Text::nfc(row.name);
        auto& entry = counted[key];
        ++entry.first;
        entry.second = row.number;
        asRead.emplace(key, row.name);
    }
    std::map<std::string, int> unique;
    for (const auto& [key, entry] : counted)
        if (entry.first == 1) unique.emplace(asRead.at(key), entry.second);
    return unique;
}

}  // namespace tavrel::TrackListReader
