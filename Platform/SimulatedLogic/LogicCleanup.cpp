// Logic's own clean-up tools in the simulated Logic: Remove Silence with its
// window, the timeline with Split › Regions at Playhead, the Region
// inspector's gain and fades, and the header rows' Mute.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::platform::simlogic {

namespace {

using Lock = Host::Lock;

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

std::vector<SimulatedLogic::SilenceRow> defaultRows(bool inDb) {
    SimulatedLogic::SilenceRow threshold{"Threshold", 4, {1, 0.01}, 0, 100};
    if (inDb) threshold = {"Threshold", -40, {1}, -200, 0};
    return {threshold,
            {"Minimum Time to accept as Silence", 0.1, {0.1, 0.01}, 0, 10},
            {"Pre Attack-Time", 0.02, {0.01, 0.001}, 0, 2},
            {"Post Release-Time", 0.1, {0.01, 0.001}, 0, 5}};
}

double rounded(double value) { return std::round(value * 1e6) / 1e6; }

std::string dbText(double db) {
    const std::string text = fmt::format("{:.1f} dB", std::fabs(db));
    return (db < -0.05 ? "\u2212" : "") + text;
}

}  // namespace

// --- Remove Silence ------------------------------------------------------------------

bool Host::audioRegionSelected() const {
    for (int id : model.order()) {
        const auto* track = model.find(id);
        if (track->kind != TrackKind::audio) continue;
        for (const auto& region : track->regions)
            if (region.selected) return true;
    }
    return false;
}

AXError Host::pressRemoveSilence() {
    Lock lock(mutex);
    if (!silenceSpec || !audioRegionSelected()) return AXError::cannotComplete;
    std::weak_ptr<Host> weak = weak_from_this();
    const auto answer = silenceSpec->pressAnswer.value_or(AXError::success);
    lock.unlock();
    after(silenceSpec->openDelay, [weak] {
        if (auto host = weak.lock()) host->openRemoveSilence();
    });
    return answer;
}

std::vector<MemoryAXNode::Ptr> Host::addSliders(DialogRecord& dialog, double value, std::vector<double> steps,
                                                double min, double max) {
    struct Shared {
        double value = 0;
        std::vector<std::weak_ptr<MemoryAXNode>> nodes;
    };
    auto shared = std::make_shared<Shared>();
    shared->value = value;
    std::weak_ptr<Host> weak = weak_from_this();
    std::vector<MemoryAXNode::Ptr> out;
    for (const double step : steps) {
        auto node = make("AXSlider");
        node->set("AXValue", value).set("AXEnabled", true);
        auto move = [weak, shared, step, min, max](double direction) {
            return [weak, shared, step, min, max, direction]() -> AXError {
                auto host = weak.lock();
                if (!host) return AXError::invalidUIElement;
                Lock lock(host->mutex);
                const double next = rounded(shared->value + direction * step);
                if (next < min || next > max) return AXError::success;
                shared->value = next;
                for (const auto& n : shared->nodes)
                    if (auto live = n.lock()) live->set("AXValue", next);
                return AXError::success;
            };
        };
        node->onAction("AXIncrement", move(+1)).onAction("AXDecrement", move(-1));
        shared->nodes.push_back(node);
        out.push_back(place(dialog, node, 60));
    }
    return out;
}

void Host::openRemoveSilence() {
    Lock lock(mutex);
    if (!silenceSpec || !installed) return;
    const auto spec = *silenceSpec;
    const int id = openDialog({.kind = SimulatedLogic::DialogSpec::Kind::sheet,
                               .title = "Remove Silence from Audio Region"});
    silenceDialog = id;
    auto* dialog = findDialog(id);
    const auto rows = spec.rows.empty() ? defaultRows(spec.thresholdInDb) : spec.rows;
    for (const auto& row : rows) {
        if (row.label == spec.missingLabel)
            newRow(*dialog);
        else
            addText(*dialog, row.label);
        addSliders(*dialog, row.value, row.steps, row.min, row.max);
    }
    if (spec.zeroCrossingBox) {
        newRow(*dialog);
        addCheckBox(*dialog, "Search Zero Crossing", false);
    }
    std::weak_ptr<Host> weak = weak_from_this();
    addButton(*dialog, "Cancel", {}, true);
    addButton(*dialog, "OK", [weak, id] {
        if (auto host = weak.lock()) host->confirmRemoveSilence(id);
    }, true);
    refresh();
}

void Host::confirmRemoveSilence(int id) {
    Lock lock(mutex);
    auto* dialog = findDialog(id);
    if (!dialog || !silenceSpec) return;
    SimulatedLogic::SilenceRun run;
    std::optional<double> rowValue;
    for (const auto& child : dialog->node->children()) {
        if (child->role() == "AXStaticText" || (child->role() == "AXSlider" && rowValue)) {
            if (child->role() == "AXStaticText") rowValue.reset();
            continue;
        }
        if (child->role() == "AXSlider") {
            rowValue = child->getAs<double>("AXValue");
            run.values.push_back(rowValue.value_or(0));
        }
        if (child->role() == "AXCheckBox") run.zeroCrossings = child->getAs<double>("AXValue").value_or(0) != 0;
    }
    silenceRuns.push_back(run);
    const auto spec = *silenceSpec;
    std::weak_ptr<Host> weak = weak_from_this();
    auto strip = [weak, spec] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        auto before = host->model.table();
        bool changed = false;
        for (int trackId : host->model.order()) {
            auto* track = host->model.find(trackId);
            if (track->kind != TrackKind::audio) continue;
            std::vector<Region> kept;
            for (const auto& region : track->regions) {
                if (!region.selected) {
                    kept.push_back(region);
                    continue;
                }
                changed = true;
                const int n = std::max(1, spec.pieces);
                const double slot = region.length / n;
                for (int i = 0; i < n; ++i) {
                    Region piece = region;
                    piece.name = n > 1 ? fmt::format("{}.{}", region.name, i + 1) : region.name;
                    piece.start = region.start + slot * i;
                    piece.length = n > 1 ? slot * 0.8 : region.length;
                    kept.push_back(piece);
                }
            }
            track->regions.clear();
            for (auto& region : kept) host->model.addRegion(trackId, region);
        }
        if (changed && spec.recordsUndo) host->recordStep(LogicModel::removeSilenceAction, std::move(before));
        host->refresh();
    };
    lock.unlock();
    if (spec.applyDelay.count() > 0)
        after(spec.applyDelay, strip);
    else
        strip();
}

void Host::recordStep(const std::string& action, TrackTable before) {
    auto after = model.table();
    LogicModel* session = &model;
    model.pushUndo({action, [session, before] { session->restore(before); },
                    [session, after] { session->restore(after); }});
    edited = true;
}

// --- The timeline and splitting ----------------------------------------------------------

double Host::playheadPoints() const {
    const auto& p = playheadPosition;
    if (p.size() != 4 || timeline.tempo <= 0) return 0;
    const double ticks = (p[0] - 1) * 4.0 * 960 + (p[1] - 1) * 960.0 + (p[2] - 1) * 240.0 + (p[3] - 1);
    return ticks / 960 * 60 / timeline.tempo * timeline.pointsPerSecond;
}

bool Host::canSplit() const {
    const double at = playheadPoints();
    for (int id : model.order())
        for (const auto& region : model.find(id)->regions)
            if (region.selected && region.start < at && region.start + region.length > at) return true;
    return false;
}

AXError Host::splitAtPlayhead() {
    Lock lock(mutex);
    if (!canSplit()) return AXError::cannotComplete;
    const double at = playheadPoints();
    auto before = model.table();
    for (int id : model.order()) {
        auto* track = model.find(id);
        std::vector<Region> kept;
        for (const auto& region : track->regions) {
            if (!(region.selected && region.start < at && region.start + region.length > at)) {
                kept.push_back(region);
                continue;
            }
            Region left = region, right = region;
            left.length = at - region.start;
            right.start = at;
            right.length = region.start + region.length - at;
            right.selected = false;
            kept.push_back(left);
            if (timeline.splitsTwice) {
                Region last = right;
                right.length /= 2;
                last.start = right.start + right.length;
                last.length = right.length;
                kept.push_back(right);
                kept.push_back(last);
            } else {
                kept.push_back(right);
            }
        }
        track->regions.clear();
        for (auto& region : kept) model.addRegion(id, region);
    }
    recordStep(LogicModel::splitAction, std::move(before));
    refresh();
    return AXError::success;
}

// --- The Region inspector -----------------------------------------------------------------

AXError Host::pressInspector() {
    Lock lock(mutex);
    if (!inspectorSpec) return AXError::cannotComplete;
    ++inspectorToggles;
    const bool show = !inspectorSpec->shown;
    const auto delay = inspectorSpec->showDelay;
    std::weak_ptr<Host> weak = weak_from_this();
    lock.unlock();
    after(delay, [weak, show] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        if (host->inspectorSpec) host->inspectorSpec->shown = show;
        host->refresh();
    });
    return AXError::success;
}

AXError Host::writeInspector(const std::string& control, const AXValue& value) {
    Lock lock(mutex);
    if (!inspectorSpec) return AXError::invalidUIElement;
    std::optional<double> number;
    if (const auto* n = value.as<double>()) {
        if (!inspectorSpec->numbersSettable) return AXError::illegalArgument;
        number = *n;
    } else if (const auto* text = value.as<std::string>()) {
        try {
            std::size_t used = 0;
            number = std::stod(*text, &used);
        } catch (...) {
            return AXError::illegalArgument;
        }
    }
    if (!number) return AXError::illegalArgument;
    if (inspectorSpec->ignoresWrites) return AXError::success;
    const double landed = *number + inspectorSpec->landsOff;
    auto before = model.table();
    bool changed = false;
    for (int id : model.order())
        for (auto& region : model.find(id)->regions) {
            if (!region.selected) continue;
            double& field = control == "Gain" ? region.gainDb : control == "Fade In" ? region.fadeInMs : region.fadeOutMs;
            if (field != landed) changed = true;
            field = landed;
        }
    if (changed)
        recordStep(control == "Gain" ? LogicModel::regionGainAction : LogicModel::regionFadeAction, std::move(before));
    // The control shows what the region took, not what was written, once
    // the write has been stored.
    std::weak_ptr<Host> weak = weak_from_this();
    lock.unlock();
    after(Seconds{0}, [weak] {
        if (auto host = weak.lock()) {
            Lock relock(host->mutex);
            host->refresh();
        }
    });
    return AXError::success;
}

void Host::refreshCleanupMenus() {
    if (silenceItem) SimulatedMenuBar::setEnabled(silenceItem, audioRegionSelected());
}

void Host::refreshInspector(const Geometry& g) {
    refreshCleanupMenus();
    if (!inspectorSpec || !inspectorSpec->shown) {
        if (inspector) inspector->destroy();
        inspector.reset();
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    auto writer = [weak](std::string name) {
        return [weak, name](const AXValue& value) -> AXError {
            auto host = weak.lock();
            return host ? host->writeInspector(name, value) : AXError::invalidUIElement;
        };
    };
    if (!inspector) {
        inspector = window->addChild(make("AXGroup"));
        inspector->set("AXDescription", "Region Inspector");
        if (inspectorSpec->gainLabel) inspector->addChild(make("AXStaticText"))->set("AXValue", "Gain:");
        auto slider = inspector->addChild(make("AXSlider"));
        slider->set("AXDescription", "Gain").onSet("AXValue", writer("Gain"));
        for (std::string name : {"Fade In", "Fade Out"})
            inspector->addChild(make("AXTextField"))->set("AXTitle", name).onSet("AXValue", writer(name));
    }
    const Region* first = nullptr;
    for (int id : model.order())
        for (const auto& region : model.find(id)->regions)
            if (region.selected && !first) first = &region;
    const double y = g.area.maxY() + 8;
    const double x = g.window.minX() + 10;
    const bool text = inspectorSpec->textValues;
    for (const auto& child : inspector->children()) {
        if (child->role() == "AXStaticText") child->frame({{x, y}, {40, 18}});
        if (child->role() == "AXSlider") {
            const double gain = first ? first->gainDb : 0;
            child->frame({{x + 46, y}, {120, 18}});
            if (text)
                child->set("AXValue", dbText(gain));
            else
                child->set("AXValue", gain);
            child->settable("AXValue", true);
        }
        if (child->role() == "AXTextField") {
            const bool in = child->getAs<std::string>("AXTitle") == "Fade In";
            const double ms = first ? (in ? first->fadeInMs : first->fadeOutMs) : 0;
            child->frame({{x + (in ? 200 : 300), y}, {80, 18}});
            if (text)
                child->set("AXValue", fmt::format("{} ms", ms));
            else
                child->set("AXValue", ms);
            child->settable("AXValue", inspectorSpec->numbersSettable || text);
        }
    }
}

// --- Mute -------------------------------------------------------------------------------------

AXError Host::pressMute(int id) {
    Lock lock(mutex);
    ++mutePresses;
    if (muteSpec.ignoresPress) return AXError::success;
    std::weak_ptr<Host> weak = weak_from_this();
    const auto delay = muteSpec.readDelay;
    lock.unlock();
    after(delay, [weak, id] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        if (auto* track = host->model.find(id)) track->muted = !track->muted;
        host->refresh();
    });
    return AXError::success;
}

bool Host::clickMute(ScreenPoint point, const Geometry& g) {
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        if (!controlRect(g.row(i), 0).contains(point)) continue;
        ++muteClicks;
        if (!muteSpec.followsClicks) return true;
        if (auto* track = model.find(g.shown[i].id)) track->muted = !track->muted;
        refresh();
        return true;
    }
    return false;
}

}  // namespace tavrel::platform::simlogic

namespace tavrel::platform {

using Lock = simlogic::Host::Lock;

void SimulatedLogic::setRemoveSilence(RemoveSilence spec) {
    Lock lock(host_->mutex);
    auto& host = *host_;
    host.ensureMenus();
    if (host.silenceItem) {
        host.silenceItem->destroy();
        host.silenceItem.reset();
    }
    host.silenceSpec = std::move(spec);
    if (host.silenceSpec->place == RemoveSilence::Place::menuBar) {
        std::weak_ptr<simlogic::Host> weak = host_;
        host.silenceItem = host.menus->addItem({"Functions"}, host.silenceSpec->title, [weak]() -> AXError {
            auto h = weak.lock();
            return h ? h->pressRemoveSilence() : AXError::invalidUIElement;
        });
    }
    host.refresh();
}

std::vector<SimulatedLogic::SilenceRun> SimulatedLogic::removeSilenceRuns() const {
    Lock lock(host_->mutex);
    return host_->silenceRuns;
}

SimulatedDialog SimulatedLogic::removeSilenceWindow() const {
    Lock lock(host_->mutex);
    return host_->findDialog(host_->silenceDialog) ? SimulatedDialog(host_, host_->silenceDialog) : SimulatedDialog();
}

void SimulatedLogic::setTimeline(Timeline timeline) {
    Lock lock(host_->mutex);
    host_->timeline = timeline;
    host_->refresh();
}

double SimulatedLogic::playheadPoints() const {
    Lock lock(host_->mutex);
    return host_->playheadPoints();
}

void SimulatedLogic::setInspector(Inspector spec) {
    Lock lock(host_->mutex);
    auto& host = *host_;
    host.ensureMenus();
    host.inspectorSpec = spec;
    if (!host.inspectorItem) {
        std::weak_ptr<simlogic::Host> weak = host_;
        host.inspectorItem = host.menus->addItem({"View"}, "Inspector", [weak]() -> AXError {
            auto h = weak.lock();
            return h ? h->pressInspector() : AXError::invalidUIElement;
        });
    }
    host.refresh();
}

bool SimulatedLogic::inspectorShown() const {
    Lock lock(host_->mutex);
    return host_->inspectorSpec && host_->inspectorSpec->shown;
}

int SimulatedLogic::inspectorToggles() const {
    Lock lock(host_->mutex);
    return host_->inspectorToggles;
}

void SimulatedLogic::setMuteButtons(MuteButtons spec) {
    Lock lock(host_->mutex);
    host_->muteSpec = spec;
}

bool SimulatedLogic::trackMuted(int number) const {
    Lock lock(host_->mutex);
    const auto id = host_->model.idOfNumber(number);
    return id && host_->model.find(*id)->muted;
}

int SimulatedLogic::mutePresses() const {
    Lock lock(host_->mutex);
    return host_->mutePresses;
}

int SimulatedLogic::muteClicks() const {
    Lock lock(host_->mutex);
    return host_->muteClicks;
}

}  // namespace tavrel::platform
