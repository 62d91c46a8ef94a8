// File › Export › All Tracks as Audio Files and the selected tracks' item:
// the export dialog and one real file per track written on the process clock.

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicStemExporting.h"
#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedMenuBar.h"
#include "Platform/SimulatedLogic/SimulatedStemExport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

namespace tavrel::platform::simlogic {

struct StemExportState {
    SimulatedStemExport::Spec spec;
    std::map<std::string, SimulatedStemExport::Sound> sounds;
    MemoryAXNode::Ptr item, selectedItem;
    std::map<std::string, std::string> pressed;
    std::vector<std::string> written;
    int cancelled = 0;
    int running = 0;  // the progress window
    bool started = false;  // an export has begun writing
};

namespace {

namespace fs = std::filesystem;
using Lock = Host::Lock;
using Controls = std::map<std::string, std::weak_ptr<MemoryAXNode>>;

const std::vector<std::string>& boxTitles() {
    static const std::vector<std::string> titles{"Bypass Effect Plug-ins", "Include Audio Tail",
                                                 "Include Volume/Pan Automation",
                                                 "Add resulting files to Project Browser", "Include Tempo Information"};
    return titles;
}

bool contains(const std::vector<std::string>& list, std::string_view title) {
    return std::find(list.begin(), list.end(), title) != list.end();
}

StemExportState& state(Host& host);

std::vector<float> soundOf(const SimulatedStemExport::Sound& sound, double rate) {
    std::vector<float> out(static_cast<std::size_t>(sound.seconds * rate));
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, static_cast<float>(std::pow(10.0, sound.noiseDb / 20)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = sound.noiseDb < 0 ? noise(random)
                                   : static_cast<float>(sound.peak * std::sin(2 * std::numbers::pi * sound.frequency *
                                                                               static_cast<double>(i) / rate));
    return out;
}

struct Output {
    fs::path path;
    std::vector<float> audio;
    int64_t written = 0;
    std::optional<AudioFileWriter> writer;
};

struct Job {
    int progress = 0;
    int part = 0;
    std::vector<int> ids;  // of the tracks written
    AudioFormat format;
    std::vector<Output> outputs;
};

// A track's own sound, a stack's the sum of its members'.
std::vector<float> trackAudio(Host& host, const StemExportState& st, int id, double rate) {
    const auto* track = host.model.find(id);
    if (!track) return {};
    if (!track->isStack) {
        const auto it = st.sounds.find(track->name);
        return soundOf(it != st.sounds.end() ? it->second : SimulatedStemExport::Sound{}, rate);
    }
    std::vector<float> sum;
    for (int member : track->members) {
        const auto audio = trackAudio(host, st, member, rate);
        if (audio.size() > sum.size()) sum.resize(audio.size());
        for (std::size_t i = 0; i < audio.size(); ++i) sum[i] += audio[i];
    }
    return sum;
}

void step(const std::weak_ptr<Host>& weak, const std::shared_ptr<Job>& job) {
    auto host = weak.lock();
    if (!host) return;
    Lock lock(host->mutex);
    auto& st = state(*host);
    if (!host->findDialog(job->progress)) {  // stopped
        for (auto& out : job->outputs)
            if (out.writer) (void)out.writer->close();
        st.running = 0;
        host->refresh();
        return;
    }
    const int parts = std::max(1, st.spec.parts);
    ++job->part;
    for (auto& out : job->outputs) {
        if (!out.writer) {
            auto writer = AudioFileWriter::create(out.path, job->format);
            if (!writer) continue;
            out.writer.emplace(std::move(*writer));
        }
        const auto total = static_cast<int64_t>(out.audio.size());
        const int64_t end = st.spec.growsForever ? total * job->part / parts : total * std::min(job->part, parts) / parts;
        auto buffer = AudioBuffer::make(1, std::max<int64_t>(1, end - out.written));
        if (!buffer || end <= out.written) continue;
        for (int64_t i = 0; i < end - out.written; ++i)
            buffer->channel(0)[i] = out.audio[static_cast<std::size_t>(std::min(out.written + i, total - 1))];
        buffer->setFrameLength(end - out.written);
        if (out.writer->write(*buffer)) out.written = end;
    }
    if (st.spec.growsForever || job->part < parts) {
        host->refresh();
        host->after(st.spec.partEvery, [weak, job] { step(weak, job); });
        return;
    }
    for (auto& out : job->outputs) {
        if (out.writer) (void)out.writer->close();
        out.writer.reset();
        st.written.push_back(out.path.string());
    }
    host->closeDialog(job->progress);
    st.running = 0;
    host->refresh();
}

void startExport(Host& host, const fs::path& folder, const std::map<std::string, std::string>& settings,
                 const std::vector<int>& ids) {
    auto& st = state(host);
    if (!st.spec.writes) return;
    auto job = std::make_shared<Job>();
    const auto value = [&](const std::string& key, std::string fallback) {
        return settings.contains(key) ? settings.at(key) : fallback;
    };
    const auto type = value("type", "WAVE");
    job->format.fileType = type == "AIFF" ? AudioFileType::aiff : type == "CAF" ? AudioFileType::caf : AudioFileType::wav;
    const auto depth = value("depth", "24 Bit");
    job->format.bitDepth = depth.starts_with("16") ? 16 : depth.starts_with("32") ? 32 : 24;
    job->format.isFloat = job->format.bitDepth == 32;
    job->format.sampleRate = st.spec.sampleRate;
    job->format.channels = 1;
    const std::string ext(fileTypeExtension(job->format.fileType));
    for (int id : ids) {
        if (!host.model.find(id)) continue;
        job->ids.push_back(id);
        const auto* track = host.model.find(id);
        std::string name = track->name;
        std::ranges::replace(name, '/', '_');
        std::ranges::replace(name, ':', '_');
        Output out;
        out.path = folder / (name + "." + ext);
        out.audio = trackAudio(host, st, id, job->format.sampleRate);
        if (out.audio.empty()) out.audio.assign(1, 0.0f);
        job->outputs.push_back(std::move(out));
    }
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.after(st.spec.progressDelay, [weak, job] {
        auto h = weak.lock();
        if (!h) return;
        {
            Lock lock(h->mutex);
            SimulatedLogic::BounceSpec window;
            const auto* first = job->outputs.empty() ? nullptr : h->model.find(job->ids.front());
            window.texts = {"Bouncing \u201C" + (first ? first->name : std::string()) + "\u201D",
                            "Press Command-Period to stop."};
            job->progress = h->openBounce(window);
            state(*h).running = job->progress;
            state(*h).started = true;
            h->refresh();
        }
        h->after(state(*h).spec.partEvery, [weak, job] { step(weak, job); });
    });
}

std::vector<int> selectedIds(const Host& host) {
    std::vector<int> ids;
    for (int id : host.model.order())
        if (const auto* track = host.model.find(id); track && track->selected) ids.push_back(id);
    return ids;
}

AXError openExportDialog(Host& host, std::vector<int> ids) {
    auto& st = state(host);
    if (host.documentCommandsBlocked() || st.running) return AXError::cannotComplete;
    const auto spec = st.spec;
    const int id = host.openDialog({.kind = SimulatedLogic::DialogSpec::Kind::sheet});
    auto& dialog = *host.findDialog(id);
    dialog.savePanel = true;
    dialog.panel.folder = "/Users/me/Music/Logic/" + host.projectName;
    dialog.panel.name = host.projectName;
    for (const auto& title : spec.stuck) dialog.stuck.insert(title);
    host.addText(dialog, "Save As:");
    dialog.nameField = host.addTextField(dialog, {host.projectName, "saveAsNameTextField", {}, {}, true});
    host.addText(dialog, "Where:");
    dialog.folderPopUp = host.addPopUp(dialog, {host.projectName}, host.projectName, "Where:");
    auto controls = std::make_shared<Controls>();
    for (const auto& title : boxTitles()) {
        if (contains(spec.leftOut, title)) continue;
        host.newRow(dialog);
        const bool bare = contains(spec.bare, title);
        const auto shown = translatedTitle(title, host.language);
        auto box = host.addCheckBox(dialog, bare ? std::string() : shown, contains(spec.ticked, title));
        if (bare) {
            box->remove("AXTitle");
            host.addText(dialog, shown);
        }
        (*controls)[title] = box;
    }
    auto popUp = [&](const std::string& key, const std::string& label, std::vector<std::string> items) {
        if (contains(spec.missingPopUps, key)) return;
        host.addText(dialog, label);
        const auto first = items.front();
        (*controls)[key] = host.addPopUp(dialog, std::move(items), first, {});
    };
    popUp("range", "File Length:", {"Trim Silence at File End", "Extend File Length to Project End"});
    popUp("type", "File Type:", {"AIFF", "WAVE", "CAF"});
    popUp("depth", "Bit Depth:", {"16 Bit", "24 Bit", "32 Bit Float"});
    popUp("normalize", "Normalize:", {"Off", "Overload Protection Only\u2026", "On"});
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.addButton(dialog, "Cancel", [weak] {
        if (auto h = weak.lock()) {
            Lock lock(h->mutex);
            ++state(*h).cancelled;
        }
    }, true);
    host.addButton(dialog, "Export", [weak, controls, id, ids = std::move(ids)] {
        auto h = weak.lock();
        if (!h) return;
        Lock lock(h->mutex);
        auto& s = state(*h);
        s.pressed.clear();
        for (const auto& [key, node] : *controls)
            if (auto n = node.lock()) {
                if (auto text = n->getAs<std::string>("AXValue")) s.pressed[key] = *text;
                else if (auto number = n->getAs<double>("AXValue")) s.pressed[key] = *number != 0 ? "1" : "0";
            }
        const auto* d = h->findDialog(id);
        if (d) startExport(*h, d->panel.folder, s.pressed, ids);
    }, true);
    host.refresh();
    return AXError::success;
}

StemExportState& state(Host& host) {
    if (!host.stemExporting) {
        host.stemExporting = std::make_shared<StemExportState>();
        host.ensureMenus();
        std::weak_ptr<Host> weak = host.weak_from_this();
        host.stemExporting->selectedItem =
            host.menus->addItem({"File", "Export"}, "Track as Audio File\u2026", [weak] {
                auto h = weak.lock();
                if (!h) return AXError::invalidUIElement;
                Lock lock(h->mutex);
                auto ids = selectedIds(*h);
                if (ids.empty()) return AXError::cannotComplete;
                return openExportDialog(*h, std::move(ids));
            });
        host.stemExporting->item =
            host.menus->addItem({"File", "Export"}, "All Tracks as Audio Files\u2026", [weak] {
                auto h = weak.lock();
                if (!h) return AXError::invalidUIElement;
                Lock lock(h->mutex);
                return openExportDialog(*h, h->model.order());
            });
    }
    return *host.stemExporting;
}

}  // namespace

void refreshStemExport(Host& host) {
    auto& st = *host.stemExporting;
    const bool free = !host.documentCommandsBlocked() && st.running == 0;
    const int selected = static_cast<int>(selectedIds(host).size());
    const int named = st.spec.itemCount.value_or(selected);
    SimulatedMenuBar::setTitle(st.selectedItem, named == 0   ? std::string("Track as Audio File\u2026")
                                                : named == 1 ? std::string("1 Track as Audio File\u2026")
                                                             : fmt::format("{} Tracks as Audio Files\u2026", named));
    SimulatedMenuBar::setEnabled(st.selectedItem, free && selected > 0);
    SimulatedMenuBar::setEnabled(st.item, free);
    // Logic answers no menu while it writes.
    if (host.undoItem && (st.spec.editMenuUnreadable || (st.running && st.spec.editMenuUnreadableWhileBusy) ||
                          (st.started && st.spec.editMenuStaysUnreadable)))
        SimulatedMenuBar::setTitle(host.undoItem, "");
}

}  // namespace tavrel::platform::simlogic

namespace tavrel::platform {

using Lock = simlogic::Host::Lock;

SimulatedStemExport SimulatedLogic::stemExport() {
    Lock lock(host_->mutex);
    simlogic::state(*host_);
    host_->refresh();
    return SimulatedStemExport(host_);
}

void SimulatedStemExport::setSpec(Spec spec) {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        auto& st = simlogic::state(*host);
        st.spec = std::move(spec);
        st.started = false;
        host->refresh();
    }
}

void SimulatedStemExport::setSound(const std::string& track, Sound sound) {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        simlogic::state(*host).sounds[track] = sound;
    }
}

std::map<std::string, std::string> SimulatedStemExport::pressedSettings() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return simlogic::state(*host).pressed;
}

std::vector<std::string> SimulatedStemExport::written() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return simlogic::state(*host).written;
}

int SimulatedStemExport::dialogsCancelled() const {
    auto host = host_.lock();
    if (!host) return 0;
    Lock lock(host->mutex);
    return simlogic::state(*host).cancelled;
}

}  // namespace tavrel::platform
