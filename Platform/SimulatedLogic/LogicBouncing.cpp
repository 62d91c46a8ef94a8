// Bouncing in place: the two dialogs, the progress window while real files
// grow part by part, and the session changed as one undo step.

#include "Platform/SimulatedLogic/LogicBouncing.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/SimulatedLogic/LogicBounceRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tavrel::platform::simlogic {

namespace {

namespace fs = std::filesystem;
using Lock = Host::Lock;

constexpr std::string_view tracksCommand = "Tracks in Place";
constexpr std::string_view regionsCommand = "Regions in Place";
constexpr Seconds boxSpringBack{0.2};
constexpr Seconds fieldSpringBack{0.05};

using Audio = std::vector<std::vector<float>>;  // per channel

struct Job : BounceJob {
    // Changes the session at the end; the number of the track to report.
    std::function<int(Host&)> apply;
    SimulatedBounces::Done done;
};

Audio render(const SimulatedBounces::Signal& signal, double& rate) {
    if (signal.file) {
        auto file = AudioFile::open(*signal.file);
        if (!file) return {};
        rate = file->sampleRate();
        Audio audio(static_cast<std::size_t>(file->channels()));
        auto buffer = file->makeBuffer(8192);
        while (buffer) {
            auto got = file->read(*buffer);
            if (!got || *got == 0) break;
            for (int c = 0; c < file->channels(); ++c)
                audio[c].insert(audio[c].end(), buffer->channel(c), buffer->channel(c) + *got);
        }
        return audio;
    }
    rate = signal.sampleRate;
    const auto frames = static_cast<std::size_t>(signal.seconds * signal.sampleRate);
    Audio audio(static_cast<std::size_t>(std::max(1, signal.channels)), std::vector<float>(frames));
    for (auto& channel : audio)
        for (std::size_t n = 0; n < frames; ++n)
            channel[n] = static_cast<float>(
                signal.peak * std::sin(2 * std::numbers::pi * signal.frequency * static_cast<double>(n) / rate));
    return audio;
}

std::string extensionOf(const SimulatedBounces::Spec& spec) {
    if (spec.extension) return *spec.extension;
    return std::string(fileTypeExtension(spec.type));
}

// The audio a track plays (a tone unless set).
Audio trackAudio(const BounceState& state, int trackId, double& rate) {
    const auto it = state.signals.find(trackId);
    return render(it == state.signals.end() ? SimulatedBounces::Signal{} : it->second, rate);
}

// Files named after `base`, numbered when there are several, clear of what
// the folder holds.
std::vector<BounceOutput> makeOutputs(Host& host, const BounceState& state, const std::string& base, int trackId) {
    std::vector<BounceOutput> outputs;
    const auto project = host.projectFile();
    if (!project) return outputs;
    const fs::path folder = fs::path(*project) / state.spec.folder;
    for (int k = 0; k < state.spec.files; ++k) {
        BounceOutput out;
        double rate = 48000;
        out.audio = trackAudio(state, trackId, rate);
        if (state.spec.silentFiles.contains(k))
            for (auto& channel : out.audio) std::fill(channel.begin(), channel.end(), 0.0f);
        out.frames = out.audio.empty() ? 0 : static_cast<int64_t>(out.audio.front().size());
        out.format.fileType = state.spec.type;
        out.format.sampleRate = rate;
        out.format.channels = static_cast<int>(std::max<std::size_t>(1, out.audio.size()));
        out.format.bitDepth = 24;
        std::string stem = state.spec.files > 1 ? fmt::format("{}_{}", base, k + 1) : base;
        std::error_code error;
        for (int n = 1; fs::exists(folder / (stem + "." + extensionOf(state.spec)), error); ++n)
            stem = fmt::format("{}_{}", state.spec.files > 1 ? fmt::format("{}_{}", base, k + 1) : base, n);
        out.path = folder / (stem + "." + extensionOf(state.spec));
        out.listedAs = state.spec.folder + "/" + out.path.filename().string();
        out.makesFolder = true;
        outputs.push_back(std::move(out));
    }
    return outputs;
}

void step(const std::weak_ptr<Host>& weak, const std::shared_ptr<Job>& job);

void schedule(Host& host, Seconds delay, const std::shared_ptr<Job>& job) {
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.after(delay, [weak, job] { step(weak, job); });
}

void step(const std::weak_ptr<Host>& weak, const std::shared_ptr<Job>& job) {
    auto host = weak.lock();
    if (!host) return;
    std::function<void()> during;
    std::function<void()> afterwards;
    {
        Lock lock(host->mutex);
        auto& state = bounceState(*host);
        const auto& spec = state.spec;
        if (!host->findDialog(job->progress)) {  // stopped by the user
            discard(*job);
            ++state.stopped;
            state.running = 0;
            host->refresh();
            return;
        }
        if (waitsForAnswer(*host, *job, spec.question)) {
            schedule(*host, spec.partEvery, job);
            return;
        }
        const int parts = std::max(1, spec.parts);
        for (auto& out : job->outputs) writeUpTo(out, out.frames * (job->part + 1) / parts);
        ++job->part;
        if (job->part == 1) during = spec.duringBounce;
        if (spec.stopsItself && job->part >= std::max(1, parts / 2)) {
            discard(*job);
            host->closeDialog(job->progress);
            ++state.stopped;
            state.running = 0;
            host->refresh();
        } else if (job->part < parts) {
            schedule(*host, spec.pauseAfter == job->part ? spec.pause : spec.partEvery, job);
        } else {
            for (auto& listed : finish(*job)) job->done.files.push_back(std::move(listed));
            host->closeDialog(job->progress);
            state.running = 0;
            const int number = job->apply(*host);
            state.done.push_back(job->done);
            host->refresh();
            if (spec.afterBounce) afterwards = [hook = spec.afterBounce, number] { hook(number); };
        }
    }
    if (during) during();
    if (afterwards) afterwards();
}

// Starts the bounce the dialog's OK asked for (with the lock held).
void start(Host& host, std::shared_ptr<Job> job, const std::string& label) {
    auto& state = bounceState(host);
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.after(state.spec.progressDelay, [weak, job, label] {
        auto h = weak.lock();
        if (!h) return;
        Lock lock(h->mutex);
        job->progress = openProgress(*h, label);
        bounceState(*h).running = job->progress;
        step(weak, job);
    });
}

bool contains(const std::vector<std::string>& list, const std::string& title) {
    return std::find(list.begin(), list.end(), title) != list.end();
}

// A box that takes a press and goes back a moment later.
void springBackBox(Host& host, const MemoryAXNode::Ptr& node, int dialog, const std::string& title) {
    std::weak_ptr<Host> weak = host.weak_from_this();
    std::weak_ptr<MemoryAXNode> weakNode = node;
    node->onAction("AXPress", [weak, weakNode, dialog, title]() -> AXError {
        auto h = weak.lock();
        auto box = weakNode.lock();
        if (!h || !box) return AXError::invalidUIElement;
        Lock lock(h->mutex);
        if (!h->takePress(dialog, *box, title)) return AXError::success;
        const auto before = box->getAs<double>("AXValue").value_or(0);
        box->set("AXValue", before != 0 ? 0 : 1);
        h->after(boxSpringBack, [weakNode, before] {
            if (auto b = weakNode.lock(); b && b->isValid()) b->set("AXValue", before);
        });
        return AXError::success;
    });
}

// A name field that takes a write and shows its old text again a moment later.
void springBackField(Host& host, const MemoryAXNode::Ptr& node, std::string text) {
    std::weak_ptr<Host> weak = host.weak_from_this();
    std::weak_ptr<MemoryAXNode> weakNode = node;
    node->onSet("AXValue", [weak, weakNode, text](const AXValue&) -> AXError {
        if (auto h = weak.lock())
            h->after(fieldSpringBack, [weakNode, text] {
                if (auto f = weakNode.lock(); f && f->isValid()) f->set("AXValue", text);
            });
        return AXError::success;
    });
}

// The id after `id` among its siblings; none at the end.
std::optional<int> nextSibling(const LogicModel& model, int id) {
    const auto order = model.order();
    const auto* track = model.find(id);
    auto it = std::find(order.begin(), order.end(), id);
    if (!track || it == order.end()) return std::nullopt;
    for (++it; it != order.end(); ++it) {
        const auto* other = model.find(*it);
        if (other && other->parent == track->parent) return *it;
        if (other && other->parent != id) return std::nullopt;  // left the parent
    }
    return std::nullopt;
}

int addAudioTrack(Host& host, int after, const std::string& name, std::vector<Region> regions) {
    auto& model = host.model;
    const auto* source = model.find(after);
    const int id = model.add(name, false, source ? source->parent : 0, nextSibling(model, after));
    model.find(id)->kind = TrackKind::audio;
    for (auto region : regions) {
        region.id = 0;
        region.muted = false;
        region.selected = false;
        model.addRegion(id, region);
    }
    return id;
}

AXError openTracksSheet(Host& host) {
    auto& state = bounceState(host);
    const auto spec = state.spec;
    std::vector<int> tracks;
    for (int id : host.model.order())
        if (const auto* t = host.model.find(id); t && t->selected && !t->isStack) tracks.push_back(id);
    if (tracks.empty()) return AXError::cannotComplete;
    if (!spec.opens) return AXError::success;

    const int id = host.openDialog({.kind = SimulatedLogic::DialogSpec::Kind::sheet, .title = "Bounce in Place"});
    auto* dialog = host.findDialog(id);
    const std::string name = spec.newTrackName.value_or(host.model.find(tracks.front())->name);
    Controls controls;
    auto keep = [&](const std::string& title, const MemoryAXNode::Ptr& node) {
        controls[title] = node;
        if (contains(spec.stuck, title)) dialog->stuck.insert(title);
    };
    auto has = [&](const std::string& title) { return !contains(spec.leftOut, title); };
    host.addText(*dialog, "Destination:");
    for (const std::string title : {"Replace Track", "New Track"})
        if (has(title)) keep(title, host.addRadioButton(*dialog, title, "destination", title == spec.destination));
    for (const std::string title : {"Bypass Effect Plug-ins", "Include Volume/Pan Automation"}) {
        if (!has(title)) continue;
        host.newRow(*dialog);
        auto box = host.addCheckBox(*dialog, title, contains(spec.ticked, title));
        keep(title, box);
        if (contains(spec.springsBack, title)) springBackBox(host, box, id, title);
    }
    if (has("Normalize")) {
        host.addText(*dialog, "Normalize:");
        keep("Normalize", host.addPopUp(*dialog, {"Off", "Overload Protection Only", "On"}, "Overload Protection Only",
                                        {}));
        if (contains(spec.stuck, "Normalize")) dialog->stuck.insert("Off");
    }
    if (has("Name")) {
        host.addText(*dialog, "Name:");
        auto field = host.addTextField(*dialog, {.value = name, .identifier = "bounceName"});
        keep("Name", field);
        if (contains(spec.springsBack, "Name")) springBackField(host, field, name);
    }
    host.addButton(*dialog, "Cancel", {}, true);
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.addButton(*dialog, "OK", [weak, controls, tracks] {
        auto h = weak.lock();
        if (!h) return;
        Lock lock(h->mutex);
        auto& st = bounceState(*h);
        const auto settings = readSettings(controls);
        const bool newTrack = settings.contains("New Track") && settings.at("New Track") != "0";
        const std::string field = settings.contains("Name") ? settings.at("Name") : std::string();
        auto job = std::make_shared<Job>();
        job->done.command = tracksCommand;
        job->done.settings = settings;
        std::vector<std::pair<int, std::string>> units;  // track id, the name its audio goes under
        for (int trackId : tracks) {
            const auto* track = h->model.find(trackId);
            if (!track) continue;
            std::string base = track->name;
            if (newTrack) base = st.spec.newTrackName.value_or(field.empty() ? track->name + "_bnc" : field);
            job->done.tracks.push_back(track->name);
            units.emplace_back(trackId, base);
            for (auto& out : makeOutputs(*h, st, base, trackId)) job->outputs.push_back(std::move(out));
        }
        const auto spec = st.spec;
        job->apply = [units, newTrack, spec](Host& host) {
            const auto before = host.model.table();
            int reported = 0;
            for (const auto& [trackId, base] : units) {
                auto* track = host.model.find(trackId);
                if (!track) continue;
                Region region{.name = base, .start = 10, .length = 200};
                if (newTrack) {
                    reported = host.model.number(addAudioTrack(host, trackId, base, {region}));
                    continue;
                }
                if (!spec.staysInstrument) track->kind = TrackKind::audio;
                if (const auto it = spec.printedNames.find(track->name); it != spec.printedNames.end())
                    track->name = it->second;
                track->regions.clear();
                host.model.addRegion(trackId, region);
                reported = host.model.number(trackId);
            }
            host.recordStep("Bounce Track in Place", before);
            return reported;
        };
        start(*h, job, units.empty() ? std::string() : units.front().second);
    }, true);
    host.refresh();
    return AXError::success;
}

AXError openRegionsSheet(Host& host) {
    auto& state = bounceState(host);
    const auto spec = state.spec;
    const auto& shape = spec.regionsSheet;
    std::vector<int> tracks;
    for (int id : host.model.order()) {
        const auto* t = host.model.find(id);
        if (t && std::any_of(t->regions.begin(), t->regions.end(), [](const Region& r) { return r.selected; }))
            tracks.push_back(id);
    }
    if (tracks.empty()) return AXError::cannotComplete;
    if (!spec.opens) return AXError::success;

    const int id =
        host.openDialog({.kind = SimulatedLogic::DialogSpec::Kind::sheet, .title = "Bounce Regions in Place"});
    auto* dialog = host.findDialog(id);
    Controls controls;
    auto has = [&](const std::string& title) { return !contains(shape.leftOut, title); };
    auto fit = [&](const std::string& title, const MemoryAXNode::Ptr& node, const std::string& stuckAs) {
        controls[title] = node;
        if (contains(shape.greyed, title)) node->set("AXEnabled", false);
        if (contains(shape.stuck, title)) dialog->stuck.insert(stuckAs);
    };
    auto radios = [&](const std::string& group, const std::vector<std::string>& titles, const std::string& selected) {
        for (const auto& title : titles)
            if (has(title)) fit(title, host.addRadioButton(*dialog, title, group, title == selected), title);
    };
    auto popUp = [&](const std::string& name, std::vector<std::string> items, const std::string& selected) {
        if (!has(name)) return;
        const std::string first = items.empty() ? std::string() : items.front();
        fit(name, host.addPopUp(*dialog, std::move(items), selected, {}), first);
    };
    host.addText(*dialog, "Destination:");
    radios("destination", {"New Track", "Selected Track"}, shape.destination);
    popUp("files",
          shape.fileItems.value_or(std::vector<std::string>{"One File", "One File per Track", "One File per Region"}),
          shape.files);
    host.addText(*dialog, "Source:");
    radios("source", {"Leave", "Mute", "Delete"}, shape.source);
    for (const std::string title :
         {"Include Instrument Multi-Outputs", "Bypass Effect Plug-ins", "Bounce Second Loop Pass",
          "Include Audio Tail in File", "Include Audio Tail in Region", "Include Volume/Pan Automation"}) {
        if (!has(title)) continue;
        host.newRow(*dialog);
        fit(title, host.addCheckBox(*dialog, title, contains(shape.ticked, title)), title);
    }
    host.addText(*dialog, "Normalize:");
    popUp("normalize",
          shape.normalizeItems.value_or(std::vector<std::string>{"Off", "Overload Protection Only", "On"}),
          shape.normalize);
    host.addText(*dialog, "Name:");
    const std::string proposed = host.model.find(tracks.front())->name + " bounce";
    controls["Name"] = host.addTextField(*dialog, {.value = proposed, .identifier = "bounceName"});
    host.addButton(*dialog, "Cancel", {}, true);
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.addButton(*dialog, "OK", [weak, controls, tracks] {
        auto h = weak.lock();
        if (!h) return;
        Lock lock(h->mutex);
        auto& st = bounceState(*h);
        const auto settings = readSettings(controls);
        auto is = [&](const std::string& title) { return settings.contains(title) && settings.at(title) == "1"; };
        const bool newTrack = !is("Selected Track");
        const std::string files = settings.contains("files") ? settings.at("files") : "One File";
        const std::string source = is("Delete") ? "Delete" : is("Mute") ? "Mute" : "Leave";
        const std::string field = settings.contains("Name") ? settings.at("Name") : std::string();
        auto job = std::make_shared<Job>();
        job->done.command = regionsCommand;
        job->done.settings = settings;
        // One file for everything, one per track or one per region.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const auto* track = h->model.find(tracks[i]);
            if (!track) continue;
            job->done.tracks.push_back(track->name);
            const auto selected = std::count_if(track->regions.begin(), track->regions.end(),
                                                [](const Region& r) { return r.selected; });
            const int units = files == "One File per Region" ? static_cast<int>(selected)
                              : files == "One File per Track" || i == 0 ? 1
                                                                         : 0;
            for (int u = 0; u < units; ++u) {
                const std::string base = units > 1 || tracks.size() > 1
                                             ? fmt::format("{} {}", field.empty() ? track->name : field,
                                                           job->outputs.size() + 1)
                                             : (field.empty() ? track->name : field);
                for (auto& out : makeOutputs(*h, st, base, tracks[i])) job->outputs.push_back(std::move(out));
            }
        }
        const auto spec = st.spec;
        job->apply = [tracks, newTrack, source, field, spec](Host& host) {
            const auto before = host.model.table();
            int reported = 0;
            for (int trackId : tracks) {
                auto* track = host.model.find(trackId);
                if (!track) continue;
                std::vector<Region> bounced;
                for (const auto& r : track->regions)
                    if (r.selected) bounced.push_back(r);
                if (newTrack) {
                    const std::string name = spec.newTrackName.value_or(field.empty() ? track->name + " bounce" : field);
                    reported = host.model.number(addAudioTrack(host, trackId, name, bounced));
                    track = host.model.find(trackId);
                }
                if (source == "Mute") {
                    for (auto& r : track->regions)
                        if (r.selected) r.muted = true;
                } else if (source == "Delete") {
                    std::erase_if(track->regions, [](const Region& r) { return r.selected; });
                }
                if (!newTrack) reported = host.model.number(trackId);
            }
            host.recordStep("Bounce Regions in Place", before);
            return reported;
        };
        start(*h, job, field);
    }, true);
    host.refresh();
    return AXError::success;
}

}  // namespace

BounceState& bounceState(Host& host) {
    if (!host.bouncing) {
        host.bouncing = std::make_shared<BounceState>();
        host.ensureMenus();
        std::weak_ptr<Host> weak = host.weak_from_this();
        host.bouncing->tracksItem = host.menus->addItem({"File", "Bounce"}, std::string(tracksCommand), [weak] {
            auto h = weak.lock();
            if (!h) return AXError::invalidUIElement;
            Lock lock(h->mutex);
            return openTracksSheet(*h);
        });
        host.bouncing->regionsItem = host.menus->addItem({"File", "Bounce"}, std::string(regionsCommand), [weak] {
            auto h = weak.lock();
            if (!h) return AXError::invalidUIElement;
            Lock lock(h->mutex);
            return openRegionsSheet(*h);
        });
        refreshBounceMenus(host);
    }
    return *host.bouncing;
}

void refreshBounceMenus(Host& host) {
    if (!host.bouncing) return;
    bool track = false, region = false;
    for (int id : host.model.order()) {
        const auto* t = host.model.find(id);
        if (!t) continue;
        track = track || (t->selected && !t->isStack);
        region = region || std::any_of(t->regions.begin(), t->regions.end(), [](const Region& r) { return r.selected; });
    }
    const bool free = !host.documentCommandsBlocked() && host.bouncing->running == 0;
    SimulatedMenuBar::setEnabled(host.bouncing->tracksItem, track && free);
    SimulatedMenuBar::setEnabled(host.bouncing->regionsItem, region && free);
}

}  // namespace tavrel::platform::simlogic

namespace tavrel::platform {

using simlogic::bounceState;
using Lock = simlogic::Host::Lock;

SimulatedBounces SimulatedLogic::bounces() {
    Lock lock(host_->mutex);
    bounceState(*host_);
    host_->refresh();
    return SimulatedBounces(host_);
}

void SimulatedBounces::setSpec(Spec spec) {
    auto host = host_.lock();
    if (!host) return;
    Lock lock(host->mutex);
    bounceState(*host).spec = std::move(spec);
}

SimulatedBounces::Spec SimulatedBounces::spec() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return bounceState(*host).spec;
}

void SimulatedBounces::setSignal(const SimulatedTrack& track, Signal signal) {
    auto host = host_.lock();
    if (!host) return;
    Lock lock(host->mutex);
    bounceState(*host).signals[track.id()] = std::move(signal);
}

std::vector<SimulatedBounces::Done> SimulatedBounces::done() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return bounceState(*host).done;
}

int SimulatedBounces::stopped() const {
    auto host = host_.lock();
    if (!host) return 0;
    Lock lock(host->mutex);
    return bounceState(*host).stopped;
}

bool SimulatedBounces::running() const {
    auto host = host_.lock();
    if (!host) return false;
    Lock lock(host->mutex);
    return bounceState(*host).running != 0;
}

}  // namespace tavrel::platform
