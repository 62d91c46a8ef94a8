#include "Platform/SimulatedLogic/LogicModel.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace tavrel::platform::simlogic {

namespace {

// New tracks take these in turn, as Logic gives new tracks colours.
constexpr std::array<uint32_t, 8> kPalette{0x2E9BDB, 0x5BC236, 0xE8A33D, 0xD9453F,
                                           0x9B59D0, 0x33C3B5, 0xE0D24A, 0xDB5FA2};

}  // namespace

std::vector<int>& LogicModel::siblings(int parent) {
    if (parent == 0) return top_;
    return tracks_.at(parent).members;
}

int LogicModel::add(std::string name, bool isStack, int parent, std::optional<int> before) {
    if (parent != 0 && (!find(parent) || !find(parent)->isStack)) parent = 0;
    const int id = nextId_++;
    Track track;
    track.id = id;
    track.name = std::move(name);
    track.isStack = isStack;
    track.colour = kPalette[static_cast<std::size_t>(id - 1) % kPalette.size()];
    track.parent = parent;
    tracks_.emplace(id, std::move(track));
    auto& list = siblings(parent);
    auto at = before ? std::ranges::find(list, *before) : list.end();
    list.insert(at, id);
    return id;
}

bool LogicModel::remove(int id) {
    auto* track = find(id);
    if (!track) return false;
    std::vector<int> gone;
    collect({id}, gone);
    std::erase(siblings(track->parent), id);
    for (int g : gone) tracks_.erase(g);
    return true;
}

bool LogicModel::move(int id, int parent, std::optional<int> before) {
    auto* track = find(id);
    if (!track || id == parent || (before && *before == id)) return false;
    if (parent != 0) {
        const auto* holder = find(parent);
        if (!holder || !holder->isStack) return false;
        for (int up = parent; up != 0; up = find(up)->parent)
            if (up == id) return false;
    }
    std::erase(siblings(track->parent), id);
    track->parent = parent;
    auto& list = siblings(parent);
    auto at = before ? std::ranges::find(list, *before) : list.end();
    list.insert(at, id);
    return true;
}

Track* LogicModel::find(int id) {
    auto it = tracks_.find(id);
    return it == tracks_.end() ? nullptr : &it->second;
}

const Track* LogicModel::find(int id) const {
    auto it = tracks_.find(id);
    return it == tracks_.end() ? nullptr : &it->second;
}

void LogicModel::collect(const std::vector<int>& ids, std::vector<int>& out) const {
    for (int id : ids) {
        out.push_back(id);
        collect(tracks_.at(id).members, out);
    }
}

std::vector<int> LogicModel::order() const {
    std::vector<int> out;
    collect(top_, out);
    return out;
}

int LogicModel::number(int id) const {
    const auto all = order();
    auto it = std::ranges::find(all, id);
    return it == all.end() ? 0 : static_cast<int>(it - all.begin()) + 1;
}

std::optional<int> LogicModel::idOfNumber(int number) const {
    const auto all = order();
    if (number < 1 || number > static_cast<int>(all.size())) return std::nullopt;
    return all[static_cast<std::size_t>(number - 1)];
}

std::optional<int> LogicModel::idOfName(const std::string& name) const {
    for (int id : order())
        if (tracks_.at(id).name == name) return id;
    return std::nullopt;
}

std::vector<ShownRow> LogicModel::shown() const {
    std::vector<ShownRow> out;
    int number = 0;
    // Numbers count every track, listed or not.
    auto walk = [&](auto&& self, const std::vector<int>& ids, int depth, bool listed) -> void {
        for (int id : ids) {
            const auto& track = tracks_.at(id);
            ++number;
            const bool rowListed = listed && (!track.hidden || hiddenShown);
            if (rowListed) out.push_back({id, number, depth});
            self(self, track.members, depth + 1, rowListed && track.isStack && track.open);
        }
    };
    walk(walk, top_, 0, true);
    return out;
}

std::vector<int> LogicModel::nestedStacks(int id) const {
    std::vector<int> all;
    collect(tracks_.at(id).members, all);
    std::erase_if(all, [&](int m) { return !tracks_.at(m).isStack; });
    return all;
}

void LogicModel::toggle(int id, bool allNested) {
    auto* stack = find(id);
    if (!stack || !stack->isStack) return;
    ++toggles;
    if (stack->refusesToggle) return;

    std::vector<int> affected{id};
    if (allNested)
        for (int nested : nestedStacks(id)) affected.push_back(nested);
    std::vector<std::pair<int, bool>> before;
    for (int a : affected) before.emplace_back(a, tracks_.at(a).open);

    const bool now = !stack->open;
    for (int a : affected) tracks_.at(a).open = now;

    auto restore = [this, before] {
        for (auto [a, open] : before)
            if (auto* t = find(a)) t->open = open;
    };
    auto apply = [this, affected, now] {
        for (int a : affected)
            if (auto* t = find(a)) t->open = now;
    };
    pushUndo({stackToggleAction, restore, apply});
}

int LogicModel::addRegion(int trackId, Region region) {
    auto* track = find(trackId);
    if (!track) return 0;
    region.id = nextRegionId_++;
    if (region.name.empty()) region.name = track->name;
    if (!region.colour) region.colour = track->colour;
    *region.colour &= 0xFFFFFF;
    region.length = std::max(1.0, region.length);
    track->regions.push_back(std::move(region));
    return track->regions.back().id;
}

void LogicModel::restore(TrackTable table) {
    tracks_ = std::move(table.tracks);
    top_ = std::move(table.top);
}

void LogicModel::pushUndo(UndoEntry entry) {
    undo_.push_back(std::move(entry));
    redo_.clear();
    touchHistory();
}

bool LogicModel::undo() {
    if (undo_.empty()) return false;
    auto entry = std::move(undo_.back());
    undo_.pop_back();
    if (entry.undo) entry.undo();
    redo_.push_back(std::move(entry));
    ++undos;
    touchHistory();
    return true;
}

bool LogicModel::redo() {
    if (redo_.empty()) return false;
    auto entry = std::move(redo_.back());
    redo_.pop_back();
    if (entry.redo) entry.redo();
    undo_.push_back(std::move(entry));
    touchHistory();
    return true;
}

void LogicModel::forgetHistory() {
    undo_.clear();
    redo_.clear();
    touchHistory();
}

void LogicModel::touchHistory() {
    static std::atomic<uint64_t> stamps{0};
    historyStamp_ = ++stamps;
}

std::string LogicModel::undoTitle() const { return undo_.empty() ? "Undo" : "Undo " + undo_.back().action; }

std::string LogicModel::redoTitle() const { return redo_.empty() ? "Redo" : "Redo " + redo_.back().action; }

}  // namespace tavrel::platform::simlogic
