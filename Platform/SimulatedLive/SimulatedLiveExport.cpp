#include "Platform/SimulatedLive/SimulatedLiveExport.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/SimulatedLogic/SimulatedMenuBar.h"
#include "Platform/System/Clock.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace tavrel::platform {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t gKey = 5, deleteKey = 51, returnKey = 36, escapeKey = 53;

ManualClock& manualClock() {
    auto* manual = dynamic_cast<ManualClock*>(&clock());
    if (!manual) throw std::logic_error("SimulatedLiveExport: Live renders on a ManualClock");
    return *manual;
}

const std::vector<std::string> switchNames{"Include Return and Main Effects", "Render as Loop", "Convert to Mono",
                                           "Normalize", "Create Analysis File", "Encode PCM", "Encode MP3"};

std::string safe(std::string name) {
    for (auto& c : name)
        if (c == '/' || c == ':') c = '_';
    return name;
}

// Writes the file under a hidden name first, so a reader never sees half.
void writeAudio(const fs::path& path, AudioFileType type, int depth, double rate, double seconds, float level) {
    AudioFormat format;
    format.fileType = type;
    format.sampleRate = rate;
    format.channels = 2;
    format.bitDepth = type == AudioFileType::mp3 ? 0 : depth;
    format.isFloat = depth == 32 && type != AudioFileType::mp3;
    const auto hidden = path.parent_path() / ("." + path.filename().string() + ".part" + path.extension().string());
    auto writer = AudioFileWriter::create(hidden, format);
    if (!writer) return;
    const auto frames = static_cast<int64_t>(std::llround(seconds * rate));
    constexpr int64_t block = 65536;
    auto buffer = AudioBuffer::make(2, block);
    if (!buffer) return;
    for (int64_t at = 0; at < frames; at += block) {
        const int64_t n = std::min(block, frames - at);
        for (int c = 0; c < 2; ++c) {
            float* x = buffer->channel(c);
            for (int64_t i = 0; i < n; ++i)
                x[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 *
                                                            static_cast<double>(at + i) / rate));
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return;
    }
    if (!writer->close()) return;
    std::error_code error;
    fs::rename(hidden, path, error);
}

}  // namespace

struct SimulatedLiveExport::Impl : std::enable_shared_from_this<Impl> {
    Impl(SimulatedLive& live, MemoryWorkspace& workspace, Set set, Options options)
        : live(live), workspace(workspace), set(std::move(set)), options(std::move(options)) {}

    SimulatedLive& live;
    MemoryWorkspace& workspace;
    Set set;
    Options options;
    mutable std::recursive_mutex mutex;
    MemoryAXNode::Ptr app, mainWindow;
    std::unique_ptr<SimulatedMenuBar> menuBar;
    std::vector<std::string> greyed;
    std::vector<std::string> answered;
    int windowsOpened = 0;
    int renders = 0;
    std::optional<fs::path> folder;

    MemoryAXNode::Ptr window, panel, panelHolder, goTo, goToField, whereNode, nameField;
    std::string panelFolder;
    std::vector<MemoryAXNode::Ptr> startFields, lengthFields;
    std::map<std::string, MemoryAXNode::Ptr> controls;

    void listWindows() {
        std::vector<AXElement> list;
        for (const auto& child : app->children())
            if (child->role() == "AXWindow" && child->isValid()) list.push_back(child->element());
        app->set("AXWindows", list);
    }

    MemoryAXNode::Ptr addWindow(std::string title, std::string subrole) {
        auto w = app->addChild(MemoryAXNode::make("AXWindow"));
        w->set("AXTitle", std::move(title)).set("AXSubrole", std::move(subrole));
        listWindows();
        return w;
    }

    void close(MemoryAXNode::Ptr& node) {
        if (!node) return;
        node->destroy();
        node.reset();
        listWindows();
    }

    MemoryAXNode::Ptr popUp(const MemoryAXNode::Ptr& parent, std::string description, std::vector<std::string> items,
                            std::string value) {
        auto p = parent->addChild(MemoryAXNode::make("AXPopUpButton"));
        p->set("AXDescription", description).set("AXValue", value).set("AXEnabled", true);
        std::weak_ptr<MemoryAXNode> weak = p;
        p->onAction("AXPress", [weak, items] {
            auto self = weak.lock();
            if (!self) return AXError::invalidUIElement;
            for (const auto& child : self->children())
                if (child->role() == "AXMenu") return AXError::success;
            auto menu = self->addChild(MemoryAXNode::make("AXMenu"));
            std::weak_ptr<MemoryAXNode> weakMenu = menu;
            for (const auto& title : items) {
                auto item = menu->addChild(MemoryAXNode::make("AXMenuItem"));
                item->set("AXTitle", title);
                item->onAction("AXPress", [weak, weakMenu, title] {
                    if (auto s = weak.lock()) s->set("AXValue", title);
                    if (auto m = weakMenu.lock()) m->destroy();
                    return AXError::success;
                });
            }
            menu->onAction("AXCancel", [weakMenu] {
                if (auto m = weakMenu.lock()) m->destroy();
                return AXError::success;
            });
            return AXError::success;
        });
        return p;
    }

    MemoryAXNode::Ptr button(const MemoryAXNode::Ptr& parent, std::string title, std::function<void()> press,
                             bool byDescription) {
        auto b = parent->addChild(MemoryAXNode::make("AXButton"));
        b->set(byDescription ? "AXDescription" : "AXTitle", title).set("AXEnabled", true);
        b->onAction("AXPress", [press = std::move(press)] {
            if (press) press();
            return AXError::success;
        });
        return b;
    }

    MemoryAXNode::Ptr stepper(const MemoryAXNode::Ptr& parent, std::string description, long long value,
                              long long minimum) {
        auto s = parent->addChild(MemoryAXNode::make("AXIncrementor"));
        s->set("AXDescription", description);
        if (options.rangeShowsNumbers)
            s->set("AXValue", static_cast<double>(value));
        else
            s->set("AXValue", std::string());
        std::weak_ptr<MemoryAXNode> weak = s;
        for (const auto* action : {"AXIncrement", "AXDecrement"}) {
            const int step = std::string_view(action) == "AXIncrement" ? 1 : -1;
            s->onAction(action, [weak, step, minimum] {
                auto self = weak.lock();
                if (!self) return AXError::invalidUIElement;
                const auto now = self->getAs<double>("AXValue");
                if (!now) return AXError::success;
                self->set("AXValue", std::max<double>(static_cast<double>(minimum), *now + step));
                return AXError::success;
            });
        }
        return s;
    }

    void openExportWindow() {
        std::lock_guard lock(mutex);
        if (window) return;
        if (!options.exportWindowOpens) {
            auto dialog = addWindow("", "AXDialog");
            dialog->addChild(MemoryAXNode::make("AXStaticText"))->set("AXValue", std::string("Audio is disabled."));
            return;
        }
        ++windowsOpened;
        const auto song = set.read ? set.read() : Song{};
        const double beatsPerBar = song.denominator > 0 ? song.numerator * 4.0 / song.denominator : 4;
        window = addWindow("Export Audio/Video", "AXStandardWindow");
        controls.clear();
        controls["Rendered Track Chooser"] =
            popUp(window, "Rendered Track Chooser",
                  {"Main", "All Individual Tracks", "Selected Tracks Only"},
                  "Main");
        if (options.oldMainName) {
            controls["Rendered Track Chooser"]->set("AXValue", std::string("Master"));
            controls["Rendered Track Chooser"]->destroy();
            controls["Rendered Track Chooser"] = popUp(window, "Rendered Track Chooser",
                                                       {"Master", "All Individual Tracks"}, "Master");
        }
        startFields.clear();
        lengthFields.clear();
        const auto length = options.openLength.value_or(std::vector<long long>{
            static_cast<long long>(song.loopLength / beatsPerBar), 0, 0});
        const char* suffixes[] = {"Bar", "Beat", "Sixteenths"};
        for (int i = 0; i < 3; ++i)
            startFields.push_back(stepper(window, std::string("Start of Rendered Sample (") + suffixes[i] + ")",
                                          options.openStart[i], 1));
        for (int i = 0; i < 3; ++i)
            lengthFields.push_back(stepper(window, std::string("Length of Rendered Sample (") + suffixes[i] + ")",
                                           length[i], 0));
        for (const auto& name : switchNames) {
            auto s = window->addChild(MemoryAXNode::make("AXCheckBox"));
            const bool on = name == "Encode PCM" || name == "Create Analysis File";
            s->set("AXDescription", name).set("AXValue", std::string(on ? "On" : "Off"));
            const bool enabled = std::ranges::find(greyed, name) == greyed.end();
            s->set("AXEnabled", enabled);
            std::weak_ptr<MemoryAXNode> weak = s;
            s->onAction("AXPress", [weak, enabled] {
                auto self = weak.lock();
                if (!self || !enabled) return AXError::cannotComplete;
                self->set("AXValue", std::string(self->getAs<std::string>("AXValue") == "On" ? "Off" : "On"));
                return AXError::success;
            });
            controls[name] = s;
        }
        controls["Sample Rate"] =
            popUp(window, "Sample Rate", {"22050", "32000", "44100", "48000", "88200", "96000", "192000"}, "48000");
        controls["File Type"] = popUp(window, "File Type", {"WAV", "AIFF", "FLAC"}, "WAV");
        controls["Bit Depth"] = popUp(window, "Bit Depth", {"16", "24", "32"}, "16");
        controls["Dither Options"] = popUp(window, "Dither Options",
                                           {"No Dither", "Triangular", "Rectangular", "POW-r 1", "POW-r 2", "POW-r 3"},
                                           "Triangular");
        std::weak_ptr<Impl> weak = shared_from_this();
        button(window, "Export", [weak] { if (auto self = weak.lock()) self->pressExport(); }, true);
        button(window, "Cancel", [weak] { if (auto self = weak.lock()) { std::lock_guard l(self->mutex); self->close(self->window); } }, true);
        app->set("AXFocusedWindow", window->element());
    }

    void pressExport() {
        std::lock_guard lock(mutex);
        if (!window || !options.showsSavePanel) return;
        std::weak_ptr<Impl> weak = shared_from_this();
        panelFolder = (std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / "Music").string();
        MemoryAXNode::Ptr holder;
        if (options.nameFieldFloating) {
            panel = window->addChild(MemoryAXNode::make("AXSheet"));
            button(panel, "Cancel", [weak] { if (auto s = weak.lock()) s->closePanel(); }, false);
            holder = panelHolder = addWindow("Save", "AXFloatingWindow");
            app->set("AXFocusedWindow", holder->element());
        } else {
            holder = panel = window->addChild(MemoryAXNode::make("AXSheet"));
        }
        nameField = holder->addChild(MemoryAXNode::make("AXTextField"));
        nameField->set("AXIdentifier", std::string("saveAsNameTextField")).set("AXValue", std::string("Untitled"));
        nameField->settable("AXValue");
        if (options.nameShowsExtension) {
            std::weak_ptr<MemoryAXNode> weakField = nameField;
            nameField->onSet("AXValue", [weakField](const AXValue& value) {
                const auto* text = value.as<std::string>();
                if (!text || text->ends_with(".wav")) return AXError::success;
                manualClock().schedule(Seconds(0.01), [weakField, shown = *text + ".wav"] {
                    if (auto field = weakField.lock()) field->set("AXValue", shown);
                });
                return AXError::success;
            });
        }
        whereNode = holder->addChild(MemoryAXNode::make("AXPopUpButton"));
        whereNode->set("AXTitle", std::string("Where:")).set("AXValue", fs::path(panelFolder).filename().string());
        if (options.panelButtons.empty())
            button(holder, options.saveButton ? "Save" : "Export", [weak] { if (auto s = weak.lock()) s->save(); },
                   false);
        for (const auto& title : options.panelButtons) {
            auto b = holder->addChild(MemoryAXNode::make("AXButton"));
            if (!title.empty()) b->set("AXTitle", title);
        }
        button(holder, "Cancel", [weak] { if (auto s = weak.lock()) s->closePanel(); }, false);
    }

    MemoryAXNode::Ptr panelNode() const { return panelHolder ? panelHolder : panel; }

    void closePanel() {
        std::lock_guard lock(mutex);
        close(goTo);
        close(panelHolder);
        close(panel);
        if (window) app->set("AXFocusedWindow", window->element());
    }

    void save() {
        std::lock_guard lock(mutex);
        if (!panelNode() || !window) return;
        auto name = nameField->getAs<std::string>("AXValue").value_or("Untitled");
        for (const auto* extension : {".wav", ".aif", ".aiff", ".mp3"})
            if (name.ends_with(extension)) name.resize(name.size() - std::string_view(extension).size());
        startRender(name, panelFolder);
        if (options.saveKeepsPanel) return;
        closePanel();
        close(window);
        app->set("AXFocusedWindow", mainWindow->element());
    }

    std::string value(const std::string& control) const {
        const auto found = controls.find(control);
        return found == controls.end() ? "" : found->second->getAs<std::string>("AXValue").value_or("");
    }

    void startRender(std::string name, const fs::path& into) {
        ++renders;
        folder = into;
        if (!options.render) return;
        const auto song = set.read ? set.read() : Song{};
        const double beatsPerBar = song.denominator > 0 ? song.numerator * 4.0 / song.denominator : 4;
        double beats = song.loopLength;
        const auto number = [](const MemoryAXNode::Ptr& n) { return n->getAs<double>("AXValue"); };
        if (options.rangeShowsNumbers && number(lengthFields[0]) && number(lengthFields[1]) &&
            number(lengthFields[2]))
            beats = *number(lengthFields[0]) * beatsPerBar + *number(lengthFields[1]) + *number(lengthFields[2]) / 4;
        const double seconds = beats * 60.0 / (song.tempo > 0 ? song.tempo : 120);
        const double rate = std::stod(value("Sample Rate").empty() ? "48000" : value("Sample Rate"));
        const auto type = value("File Type") == "AIFF" ? AudioFileType::aiff : AudioFileType::wav;
        const std::string extension = type == AudioFileType::aiff ? ".aif" : ".wav";
        const int depth = std::stoi(value("Bit Depth").empty() ? "24" : value("Bit Depth"));
        const bool anySolo = std::ranges::any_of(song.tracks, [](const Track& t) { return t.soloed; });
        const std::function<bool(const Track&)> heard = [&](const Track& t) {
            if (options.silent || t.muted || (anySolo && !t.soloed)) return false;
            return t.hasArrangementClips || std::ranges::any_of(song.tracks, [&](const Track& member) {
                       return member.group == t.name && heard(member);
                   });
        };
        struct File {
            fs::path path;
            AudioFileType type;
            bool sounds;
            float level = 0.25f;
        };
        std::vector<File> files;
        const bool individual = value("Rendered Track Chooser").contains("Individual");
        const bool anyHeard = std::ranges::any_of(song.tracks, heard);
        if (individual) {
            for (const auto& t : song.tracks)
                files.push_back({into / (name + " " + safe(t.name) + extension), type, heard(t),
                                 std::ranges::find(options.loudTracks, t.name) != options.loudTracks.end() ? 1.0f
                                                                                                          : 0.25f});
            for (const auto& r : song.returns) files.push_back({into / (name + " " + r + extension), type, false});
            files.push_back({into / (name + " Main" + extension), type, anyHeard});
        } else {
            if (value("Encode PCM") == "On") files.push_back({into / (name + extension), type, anyHeard});
            if (value("Encode MP3") == "On") files.push_back({into / (name + ".mp3"), AudioFileType::mp3, anyHeard});
        }
        auto progress = addWindow("Export", "AXDialog");
        progress->addChild(MemoryAXNode::make("AXProgressIndicator"));
        auto& clock = manualClock();
        std::weak_ptr<Impl> weak = shared_from_this();
        double at = 0;
        // A file already there is never replaced: Live's takes " 2".
        for (auto& f : files) {
            std::error_code error;
            if (fs::exists(f.path, error))
                f.path = f.path.parent_path() / (f.path.stem().string() + " 2" + f.path.extension().string());
        }
        for (const auto& f : files) {
            at += options.secondsPerFile;
            clock.schedule(Seconds(at), [f, depth, rate, seconds] {
                writeAudio(f.path, f.type, depth, rate, seconds, f.sounds ? f.level : 0.0f);
            });
        }
        clock.schedule(Seconds(at + 0.1), [weak, progress] {
            if (auto self = weak.lock()) {
                std::lock_guard l(self->mutex);
                progress->destroy();
                self->listWindows();
            }
        });
    }

    void key(const InputEvent& event) {
        if (event.type != InputEventType::keyDown) return;
        std::lock_guard lock(mutex);
        const auto holder = panelNode();
        if (event.keyCode == gKey && (event.flags & ModifierFlag::command) && (event.flags & ModifierFlag::shift) &&
            holder && !goTo) {
            goTo = holder->addChild(MemoryAXNode::make("AXSheet"));
            goToField = goTo->addChild(MemoryAXNode::make("AXTextField"));
            goToField->set("AXValue", std::string());
            goToField->settable("AXValue").settable("AXSelectedTextRange");
            std::weak_ptr<MemoryAXNode> weakField = goToField;
            std::weak_ptr<MemoryAXNode> weakApp = app;
            goToField->onSet("AXFocused", [weakField, weakApp](const AXValue&) {
                auto f = weakField.lock();
                auto a = weakApp.lock();
                if (f && a) a->set("AXFocusedUIElement", f->element());
                return AXError::success;
            });
            return;
        }
        if (!goTo) return;
        if (event.keyCode == deleteKey) {
            auto text = goToField->getAs<std::string>("AXValue").value_or("");
            if (!text.empty()) text.pop_back();
            goToField->set("AXValue", text);
        } else if (event.keyCode == returnKey) {
            panelFolder = goToField->getAs<std::string>("AXValue").value_or(panelFolder);
            whereNode->set("AXValue", fs::path(panelFolder).filename().string());
            close(goTo);
            if (options.folderConfirmCloses) save();
        } else if (event.keyCode == escapeKey) {
            close(goTo);
        }
    }

    void openRequest(const std::string& path) {
        if (!set.load || !set.load(path)) return;
        std::weak_ptr<Impl> weak = shared_from_this();
        const auto name = fs::path(path).stem().string();
        manualClock().schedule(Seconds(options.openSeconds), [weak, name] {
            if (auto self = weak.lock()) self->live.setSetName(name);
        });
    }
};

SimulatedLiveExport::SimulatedLiveExport(SimulatedLive& live, MemoryWorkspace& workspace, Set set, Options options)
    : impl_(std::make_shared<Impl>(live, workspace, std::move(set), std::move(options))) {}

SimulatedLiveExport::SimulatedLiveExport(SimulatedLive& live, MemoryWorkspace& workspace, Set set)
    : SimulatedLiveExport(live, workspace, std::move(set), Options{}) {}

SimulatedLiveExport::~SimulatedLiveExport() {
    impl_->live.setOtherEventHandler({});
    impl_->workspace.setOpenHandler(MemoryWorkspace::OpenHandler{});
}

void SimulatedLiveExport::install() {
    auto& i = *impl_;
    std::lock_guard lock(i.mutex);
    i.app = i.live.applicationNode();
    i.mainWindow = i.live.windowNode();
    auto bar = i.app->addChild(MemoryAXNode::make("AXMenuBar"));
    i.app->set("AXMenuBar", bar->element());
    i.app->set("AXFrontmost", true);
    i.app->set("AXFocusedWindow", i.mainWindow->element());
    i.menuBar = std::make_unique<SimulatedMenuBar>(bar);
    std::weak_ptr<Impl> weak = impl_;
    i.menuBar->addItem({"File"}, "Export Audio/Video", [weak] {
        if (auto self = weak.lock()) self->openExportWindow();
        return AXError::success;
    });
    i.live.setOtherEventHandler([weak](const InputEvent& event) {
        if (auto self = weak.lock()) self->key(event);
    });
    const int32_t pid = i.live.pid();
    i.workspace.setOpenHandler([weak, pid](const MemoryWorkspace::OpenRequest& request) -> OpenResult {
        auto self = weak.lock();
        if (!self) return {};
        if (request.path.ends_with(".als")) self->openRequest(request.path);
        (void)pid;
        return {};
    });
}

void SimulatedLiveExport::setOptions(Options options) {
    std::lock_guard lock(impl_->mutex);
    impl_->options = std::move(options);
    if (impl_->menuBar)
        impl_->menuBar->setEnabled(impl_->menuBar->item({"File", "Export Audio/Video"}),
                                   impl_->options.exportItemEnabled);
}

void SimulatedLiveExport::setGreyed(std::string switchName) {
    std::lock_guard lock(impl_->mutex);
    impl_->greyed.push_back(std::move(switchName));
}

MemoryAXNode::Ptr SimulatedLiveExport::showQuestion(std::string title, std::vector<std::string> texts,
                                                    std::vector<std::string> buttons) {
    auto& i = *impl_;
    std::lock_guard lock(i.mutex);
    auto w = i.addWindow(std::move(title), "AXDialog");
    for (auto& text : texts) w->addChild(MemoryAXNode::make("AXStaticText"))->set("AXValue", std::move(text));
    std::weak_ptr<Impl> weak = impl_;
    std::weak_ptr<MemoryAXNode> weakWindow = w;
    for (const auto& title : buttons)
        i.button(w, title, [weak, weakWindow, title] {
            auto self = weak.lock();
            if (!self) return;
            std::lock_guard l(self->mutex);
            self->answered.push_back(title);
            if (auto node = weakWindow.lock()) node->destroy();
            self->listWindows();
        }, false);
    return w;
}

std::vector<std::string> SimulatedLiveExport::answers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->answered;
}

MemoryAXNode::Ptr SimulatedLiveExport::showProgress() {
    std::lock_guard lock(impl_->mutex);
    auto w = impl_->addWindow("Export", "AXDialog");
    w->addChild(MemoryAXNode::make("AXProgressIndicator"));
    return w;
}

void SimulatedLiveExport::closeWindow(const MemoryAXNode::Ptr& window) {
    std::lock_guard lock(impl_->mutex);
    if (window) window->destroy();
    impl_->listWindows();
}

int SimulatedLiveExport::exportWindowsOpened() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->windowsOpened;
}

int SimulatedLiveExport::rendersStarted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->renders;
}

std::optional<std::filesystem::path> SimulatedLiveExport::lastFolder() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->folder;
}

MemoryAXNode::Ptr SimulatedLiveExport::exportWindow() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->window;
}

MemoryAXNode::Ptr SimulatedLiveExport::savePanel() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->panelNode();
}

}  // namespace tavrel::platform
