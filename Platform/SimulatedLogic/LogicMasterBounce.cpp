// File › Bounce › Project or Section: the Bounce window, its save panel and
// the bounce writing real files on the process clock.

#include "Platform/SimulatedLogic/LogicMasterBounce.h"

#include "Platform/SimulatedLogic/LogicBounceRun.h"
#include "Platform/SimulatedLogic/LogicBouncing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace tavrel::platform::simlogic {

struct MasterBounceState {
    SimulatedMasterBounce::Spec spec;
    MemoryAXNode::Ptr item;
    std::vector<SimulatedMasterBounce::Done> done;
    std::map<std::string, std::string> pressed;
    int stopped = 0;
    int running = 0;      // the progress window
    int panel = 0;        // the open save panel
    std::string panelStart;  // its folder as it opened
    bool started = false;    // the bounce of the open panel began
    bool closing = false;    // the open panel will start it itself
};

namespace {

namespace fs = std::filesystem;
using Lock = Host::Lock;
using Spec = SimulatedMasterBounce::Spec;
constexpr std::string_view command = "Project or Section";
// A panel that starts the bounce itself goes this long after Go to Folder took it.
constexpr Seconds selfCloseDelay{1.2};

bool contains(const std::vector<std::string>& list, std::string_view title) {
    return std::find(list.begin(), list.end(), title) != list.end();
}

MasterBounceState& state(Host& host);

// The PCM pop-ups, in the window's order.
void addPcmPopUps(Host& host, DialogRecord& dialog, const Spec& spec, Controls& controls) {
    auto popUp = [&](const std::string& key, const std::string& label, std::vector<std::string> items,
                     std::string selected) {
        if (contains(spec.missingPopUps, key)) return;
        host.addText(dialog, label);
        controls[key] = host.addPopUp(dialog, std::move(items), std::move(selected), {});
    };
    popUp("fileType", "File Format:", {"AIFF", "Wave", "CAF"}, "AIFF");
    popUp("resolution", "Resolution:", {"16-bit", "24-bit", "32-bit Float"}, "24-bit");
    // The project's rate, 48 kHz, as it opens.
    const auto rate = std::ranges::find_if(spec.rateItems, [](const std::string& item) { return item.starts_with("48"); });
    popUp("sampleRate", "Sample Rate:", spec.rateItems,
          rate != spec.rateItems.end() ? *rate : spec.rateItems.empty() ? std::string() : spec.rateItems.front());
    popUp("channels", "File Type:", {"Interleaved", "Split"}, "Interleaved");
    popUp("dither", "Dithering:", {"None", "POW-r #1 (Dithering)", "POW-r #2 (Noise Shaping)", "POW-r #3 (Noise Shaping)"},
          spec.dither);
}

// A destination box, titled or bare with its label after it.
MemoryAXNode::Ptr addDestination(Host& host, DialogRecord& dialog, const Spec& spec, const std::string& name,
                                 const std::string& title) {
    host.newRow(dialog);
    const bool on = contains(spec.ticked, name);
    if (!spec.bareBoxes) return host.addCheckBox(dialog, title, on);
    auto box = host.addCheckBox(dialog, "", on);
    box->remove("AXTitle");
    host.addText(dialog, title);
    return box;
}

struct Job : BounceJob {
    SimulatedMasterBounce::Done done;
};

// The sum of the sounding tracks at the rate: soloed ones alone when any is.
std::vector<std::vector<float>> mix(Host& host, double rate, int& channels) {
    std::vector<const Track*> sounding;
    bool anySolo = false;
    for (int id : host.model.order())
        if (const auto* t = host.model.find(id); t && !t->isStack) anySolo = anySolo || t->soloed;
    for (int id : host.model.order()) {
        const auto* t = host.model.find(id);
        if (!t || t->isStack || t->muted || (anySolo && !t->soloed)) continue;
        sounding.push_back(t);
    }
    std::vector<SimulatedBounces::Signal> signals;
    for (const auto* t : sounding) {
        SimulatedBounces::Signal signal;
        if (host.bouncing)
            if (const auto it = host.bouncing->signals.find(t->id); it != host.bouncing->signals.end())
                signal = it->second;
        signals.push_back(signal);
    }
    channels = 2;
    double seconds = 1;
    for (const auto& s : signals) seconds = std::max(seconds, s.seconds);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::vector<float>> audio(2, std::vector<float>(frames));
    for (const auto& s : signals) {
        const auto n = static_cast<std::size_t>(s.seconds * rate);
        for (std::size_t i = 0; i < n && i < frames; ++i) {
            const auto v = static_cast<float>(s.peak * std::sin(2 * std::numbers::pi * s.frequency * static_cast<double>(i) / rate));
            audio[0][i] += v;
            audio[1][i] += v;
        }
    }
    return audio;
}

double rateOf(const std::string& text) {
    double value = 0;
    try {
        value = std::stod(text);
    } catch (...) {
        return 48000;
    }
    return value < 1000 ? value * 1000 : value;
}

std::vector<BounceOutput> outputsFor(Host& host, const std::map<std::string, std::string>& settings,
                               const fs::path& folder, const std::string& base) {
    auto is = [&](const std::string& key) { return settings.contains(key) && settings.at(key) == "1"; };
    auto value = [&](const std::string& key, std::string fallback) {
        return settings.contains(key) ? settings.at(key) : fallback;
    };
    std::vector<BounceOutput> outputs;
    int channels = 2;
    if (is("PCM")) {
        AudioFormat format;
        const auto type = value("fileType", "Wave");
        format.fileType = type == "AIFF" ? AudioFileType::aiff : type == "CAF" ? AudioFileType::caf : AudioFileType::wav;
        const auto depth = value("resolution", "24-bit");
        format.bitDepth = depth.starts_with("16") ? 16 : depth.starts_with("32") ? 32 : 24;
        format.isFloat = format.bitDepth == 32;
        format.sampleRate = settings.contains("sampleRate") ? rateOf(settings.at("sampleRate")) : 48000;
        auto audio = mix(host, format.sampleRate, channels);
        const std::string ext(fileTypeExtension(format.fileType));
        if (value("channels", "Interleaved") == "Split") {
            for (std::size_t c = 0; c < audio.size(); ++c) {
                BounceOutput out;
                out.format = format;
                out.format.channels = 1;
                out.audio = {audio[c]};
                out.path = folder / fmt::format("{}.{}.{}", base, c == 0 ? "L" : "R", ext);
                outputs.push_back(std::move(out));
            }
        } else {
            BounceOutput out;
            out.format = format;
            out.format.channels = static_cast<int>(audio.size());
            out.audio = std::move(audio);
            out.path = folder / (base + "." + ext);
            outputs.push_back(std::move(out));
        }
    }
    for (const auto& [key, type, ext, kbps] :
         {std::tuple{"MP3", AudioFileType::mp3, "mp3", 320}, std::tuple{"M4A: AAC", AudioFileType::m4a, "m4a", 256}}) {
        if (!is(key)) continue;
        BounceOutput out;
        out.format.fileType = type;
        out.format.sampleRate = 44100;
        out.format.bitDepth = 0;
        out.format.bitRate = kbps;
        out.audio = mix(host, out.format.sampleRate, channels);
        out.format.channels = static_cast<int>(out.audio.size());
        out.path = folder / (base + "." + ext);
        outputs.push_back(std::move(out));
    }
    for (auto& out : outputs) {
        out.frames = out.audio.empty() ? 0 : static_cast<int64_t>(out.audio.front().size());
        out.listedAs = out.path.string();
    }
    return outputs;
}

void step(const std::weak_ptr<Host>& weak, const std::shared_ptr<Job>& job) {
    auto host = weak.lock();
    if (!host) return;
    Lock lock(host->mutex);
    auto& st = state(*host);
    const auto spec = st.spec;
    auto again = [&] { host->after(spec.partEvery, [weak, job] { step(weak, job); }); };
    if (!host->findDialog(job->progress)) {  // stopped
        discard(*job);
        ++st.stopped;
        st.running = 0;
        host->refresh();
        return;
    }
    if (waitsForAnswer(*host, *job, spec.question)) return again();
    const int parts = std::max(1, spec.parts);
    ++job->part;
    for (auto& out : job->outputs)
        writeUpTo(out, spec.growsForever ? out.frames * job->part / parts : out.frames * std::min(job->part, parts) / parts);
    if (spec.growsForever || job->part < parts) {
        host->refresh();
        return again();
    }
    for (auto& listed : finish(*job)) job->done.files.push_back(std::move(listed));
    host->closeDialog(job->progress);
    st.running = 0;
    st.done.push_back(job->done);
    host->refresh();
}

// The save panel's Bounce: the panel goes and the bounce starts. Lock held.
void startBounce(Host& host, int panelId) {
    auto& st = state(host);
    auto* panel = host.findDialog(panelId);
    if (!panel || st.started) return;
    st.started = true;
    auto name = panel->nameField ? panel->nameField->getAs<std::string>("AXValue").value_or("") : std::string();
    const fs::path folder = panel->panel.folder;
    host.closeDialog(panelId);
    st.panel = 0;
    if (!st.spec.writes) return;
    auto job = std::make_shared<Job>();
    job->done.settings = st.pressed;
    job->outputs = outputsFor(host, st.pressed, folder, st.spec.writtenName.value_or(name));
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.after(st.spec.progressDelay, [weak, job, name] {
        auto h = weak.lock();
        if (!h) return;
        {
            Lock lock(h->mutex);
            job->progress = openProgress(*h, name);
            state(*h).running = job->progress;
            h->refresh();
        }
        h->after(state(*h).spec.partEvery, [weak, job] { step(weak, job); });
    });
}

void openPanel(Host& host) {
    auto& st = state(host);
    const int id = host.openDialog({});
    auto& panel = *host.findDialog(id);
    panel.savePanel = true;
    panel.panel.folder = st.spec.panelFolder;
    panel.panel.name = host.projectName;
    host.addText(panel, "Save As:");
    panel.nameField = host.addTextField(panel, {host.projectName, "saveAsNameTextField", {}, {}, true});
    const auto last = fs::path(st.spec.panelFolder).filename().string();
    host.addText(panel, "Where:");
    panel.folderPopUp = host.addPopUp(panel, {last}, last, "Where:");
    host.addButton(panel, "New Folder", {}, false);
    host.addButton(panel, "Cancel", {}, true);
    std::weak_ptr<Host> weak = host.weak_from_this();
    if (st.spec.panelConfirm)
        host.addButton(panel, "Bounce", [weak, id] {
            if (auto h = weak.lock()) {
                Lock lock(h->mutex);
                startBounce(*h, id);
            }
        }, false);
    st.panel = id;
    st.panelStart = st.spec.panelFolder;
    st.started = false;
    st.closing = false;
    host.refresh();
}

AXError openWindow(Host& host) {
    auto& st = state(host);
    if (host.documentCommandsBlocked() || st.running) return AXError::cannotComplete;
    const auto spec = st.spec;
    const int id = host.openDialog({.kind = SimulatedLogic::DialogSpec::Kind::sheet, .title = "Bounce"});
    auto* dialog = host.findDialog(id);
    for (const auto& title : spec.stuck) dialog->stuck.insert(title);
    auto controls = std::make_shared<Controls>();
    std::weak_ptr<Host> weak = host.weak_from_this();

    host.addText(*dialog, "Destination:");
    auto pcm = addDestination(host, *dialog, spec, "PCM", spec.pcmTitle);
    (*controls)["PCM"] = pcm;
    (*controls)["MP3"] = addDestination(host, *dialog, spec, "MP3", "MP3");
    if (spec.aacBox) (*controls)["M4A: AAC"] = addDestination(host, *dialog, spec, "M4A: AAC", "M4A: AAC");
    if (!contains(spec.missingPopUps, "normalize")) {
        host.addText(*dialog, "Normalize:");
        (*controls)["normalize"] = host.addPopUp(*dialog, spec.normalizeItems, "Overload Protection Only", {});
    }
    if (spec.mode == Spec::Mode::popUp) {
        host.addText(*dialog, "Mode:");
        (*controls)["mode"] = host.addPopUp(*dialog, {"Realtime", "Offline"}, "Realtime", {});
    } else if (spec.mode == Spec::Mode::radios) {
        host.addText(*dialog, "Mode:");
        (*controls)["Realtime"] = host.addRadioButton(*dialog, "Realtime", "mode", true);
        (*controls)["Offline"] = host.addRadioButton(*dialog, "Offline", "mode", false);
    }
    // Some Logics show the PCM options only once PCM is ticked anew.
    auto pcmShown = std::make_shared<bool>(!spec.formatPopUpAfterRetick);
    if (*pcmShown) addPcmPopUps(host, *dialog, spec, *controls);
    std::weak_ptr<MemoryAXNode> weakPcm = pcm;
    pcm->onAction("AXPress", [weak, weakPcm, id, controls, pcmShown, title = spec.pcmTitle]() -> AXError {
        auto h = weak.lock();
        auto box = weakPcm.lock();
        if (!h || !box) return AXError::invalidUIElement;
        Lock lock(h->mutex);
        if (!h->takePress(id, *box, title)) return AXError::success;
        const bool on = box->getAs<double>("AXValue").value_or(0) == 0;
        box->set("AXValue", on ? 1 : 0);
        if (on && !*pcmShown)
            if (auto* d = h->findDialog(id)) {
                *pcmShown = true;
                addPcmPopUps(*h, *d, state(*h).spec, *controls);
                h->refresh();
            }
        return AXError::success;
    });
    if (spec.audioTailBox) {
        host.newRow(*dialog);
        (*controls)["Include Audio Tail"] =
            host.addCheckBox(*dialog, "Include Audio Tail", contains(spec.ticked, "Include Audio Tail"));
    }
    for (const auto& title : spec.sideEffects) {
        host.newRow(*dialog);
        (*controls)[title] = host.addCheckBox(*dialog, title, contains(spec.ticked, title));
    }
    host.addButton(*dialog, "Cancel", {}, true);
    host.addButton(*dialog, spec.confirm, [weak, controls] {
        auto h = weak.lock();
        if (!h) return;
        Lock lock(h->mutex);
        auto& s = state(*h);
        s.pressed = readSettings(*controls);
        openPanel(*h);
    }, true);
    host.refresh();
    return AXError::success;
}

MasterBounceState& state(Host& host) {
    if (!host.mastering) {
        host.mastering = std::make_shared<MasterBounceState>();
        host.ensureMenus();
        std::weak_ptr<Host> weak = host.weak_from_this();
        host.mastering->item = host.menus->addItem({"File", "Bounce"}, std::string(command), [weak] {
            auto h = weak.lock();
            if (!h) return AXError::invalidUIElement;
            Lock lock(h->mutex);
            return openWindow(*h);
        });
    }
    return *host.mastering;
}

}  // namespace

MasterBounceState& masterBounceState(Host& host) { return state(host); }

void refreshMasterBounce(Host& host) {
    auto& st = *host.mastering;
    SimulatedMenuBar::setEnabled(st.item, !host.documentCommandsBlocked() && st.running == 0);
    // Logic answers no menu while it bounces.
    if (host.undoItem && (st.spec.editMenuUnreadable || (st.running && st.spec.editMenuUnreadableWhileBusy)))
        SimulatedMenuBar::setTitle(host.undoItem, "");
    // A panel that starts the bounce itself once Go to Folder took it elsewhere.
    if (st.panel && st.spec.panelClosesItself && !st.started && !st.closing)
        if (auto* panel = host.findDialog(st.panel); panel && panel->panel.folder != st.panelStart) {
            std::weak_ptr<Host> weak = host.weak_from_this();
            const int id = st.panel;
            st.closing = true;
            host.after(selfCloseDelay, [weak, id] {
                if (auto h = weak.lock()) {
                    Lock lock(h->mutex);
                    startBounce(*h, id);
                }
            });
        }
}

}  // namespace tavrel::platform::simlogic

namespace tavrel::platform {

using Lock = simlogic::Host::Lock;
using simlogic::masterBounceState;

SimulatedMasterBounce SimulatedLogic::masterBounce() {
    Lock lock(host_->mutex);
    masterBounceState(*host_);
    host_->refresh();
    return SimulatedMasterBounce(host_);
}

void SimulatedMasterBounce::setSpec(Spec spec) {
    auto host = host_.lock();
    if (!host) return;
    Lock lock(host->mutex);
    masterBounceState(*host).spec = std::move(spec);
    host->refresh();
}

std::vector<SimulatedMasterBounce::Done> SimulatedMasterBounce::done() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return masterBounceState(*host).done;
}

int SimulatedMasterBounce::stopped() const {
    auto host = host_.lock();
    if (!host) return 0;
    Lock lock(host->mutex);
    return masterBounceState(*host).stopped;
}

bool SimulatedMasterBounce::running() const {
    auto host = host_.lock();
    if (!host) return false;
    Lock lock(host->mutex);
    return masterBounceState(*host).running != 0;
}

std::map<std::string, std::string> SimulatedMasterBounce::pressedSettings() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return masterBounceState(*host).pressed;
}

}  // namespace tavrel::platform
