// The master bounce through Logic's Bounce window and save panel.

#include "QVXCore/Master/MasterBouncer.h"

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Master/MasterVerifier.h"
#include "QVXCore/StemExport/DialogMatch.h"
#include "QVXCore/StemExport/StemExporter.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

namespace fs = std::filesystem;
using platform::AXElement;
using platform::AXError;
using Format = MasterSpec::Format;

constexpr double menuSeconds = 2.0;
constexpr double windowSeconds = 6.0;
constexpr double panelSeconds = 8.0;
constexpr double pressSettleSeconds = 0.15;
constexpr double nameSettleSeconds = 0.1;
constexpr double confirmSeconds = 3.0;
constexpr double confirmPollSeconds = 0.2;
constexpr double panelGoneSeconds = 2.0;
constexpr std::string_view nothingBounced = " Nothing was bounced.";

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

bool isOn(const AXElement& box) {
    const auto value = AXSafe::number(box);
    return value && *value != 0;
}

AXError press(const AXElement& element) { return AXSafe::perform(element, "AXPress", AXSafe::applicationTimeoutSeconds); }

std::vector<std::string> namesIn(const MasterBouncer::FolderStamps& stamps) {
    std::vector<std::string> names;
    for (const auto& [name, stamp] : stamps)
        if (!name.starts_with(".")) names.push_back(name);
    return names;
}

std::string joined(const std::vector<std::string>& texts, std::size_t limit, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size() && i < limit; ++i) out += (i ? std::string(separator) : "") + texts[i];
    return out;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

MasterBounceResult MasterBouncer::failedResult(std::string sentence) const {
    MasterBounceResult result;
    result.folder = folder_;
    result.failure = std::move(sentence);
    result.settingsReadBack = readBack_;
    result.inventory = inventory_;
    result.elapsedSeconds =
        std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
    return result;
}

MasterBounceResult MasterBouncer::bounce(int32_t pid, const fs::path& folder, const std::string& name,
                                         std::optional<double> projectSampleRate) {
    start_ = platform::clock().monotonicNow();
    folder_ = folder;
    readBack_.clear();
    inventory_.clear();
    const std::string folderName = folder.filename().string();
    const auto asks = [&](Format format) { return spec.formats.contains(format); };

    if (spec.formats.empty()) return failedResult("No format was chosen for the master.");
    const auto running = platform::workspace().runningApplications();
    if (std::ranges::none_of(running, [&](const auto& app) { return app.pid == pid; }))
        return failedResult("Logic is not running.");
    {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return failedResult(fmt::format("Could not create {}: {}", folderName, error.message()));
    }
    if (!LogicFront::bringForward(pid, LogicFront::defaultLimitSeconds))
        return failedResult(LogicFront::unreachableMessage());

    const auto undoBefore = undoMenuTitle(pid);
    const auto before = stampsOf(folder);
    std::set<std::string> namesBefore;
    for (const auto& [entry, stamp] : before) namesBefore.insert(entry);

    auto noted = LogicDialog::sheets(pid);
    if (auto refused = LogicMenu::pressOrExplain(bounceMenuPath(), pid, menuSeconds)) return failedResult(*refused);
    const auto window = LogicDialog::waitForSheet(pid, noted, windowSeconds);
    if (!window) return failedResult("The bounce window did not open.");

    auto controls = LogicDialog::controls(*window);
    for (const auto& c : controls) inventory_.push_back(c.control.inventoryLine());
    // Inside the window every refusal closes it first.
    auto refuse = [&](std::string sentence) {
        LogicDialog::cancel(*window);
        return failedResult(std::move(sentence) + std::string(nothingBounced));
    };

    const auto boxes = formatCheckboxes(controls);
    for (const auto format : Format::allCases())
        if (asks(format) && !boxes.contains(format))
            return refuse(fmt::format("The bounce window has no {} destination this build can find.", format.rawValue()));

    // The compressed destinations go off first: their boxes may hide the
    // PCM options while on.
    for (const auto format : {Format(Format::mp3), Format(Format::aac)}) {
        const auto box = boxes.find(format);
        if (box == boxes.end() || !isOn(box->second)) continue;
        (void)press(box->second);
        pause(pressSettleSeconds);
        if (isOn(box->second))
            return refuse(fmt::format("The {} destination would not stay off.", format.rawValue()));
    }
    if (auto sentence = setDestination(Format::pcm, asks(Format::pcm), boxes)) return refuse(*sentence);

    auto map = popups(*window, inventory_);
    if (asks(Format::pcm) && !map.contains("fileType") && boxes.contains(Format::pcm)) {
        // Some Logics show the format pop-up only once PCM is ticked anew.
        (void)DialogControl::setCheckbox(boxes.at(Format::pcm), false);
        (void)DialogControl::setCheckbox(boxes.at(Format::pcm), true);
        map = popups(*window, inventory_);
    }

    if (auto s = setNormalize("normalize", "normalise", map, spec)) return refuse(*s);
    if (asks(Format::pcm)) {
        if (auto s = setFileFormat("fileType", "file format", map, spec)) return refuse(*s);
        if (auto s = setResolution("resolution", "resolution", map, spec)) return refuse(*s);
        if (spec.sampleRate != MasterSpec::SampleRate::project)
            if (auto s = setSampleRate("sampleRate", "sample rate", map, spec)) return refuse(*s);
        if (map.contains("channels"))
            if (auto s = setFileType("channels", "file type", map, spec)) return refuse(*s);
        if (map.contains("dither"))
            if (auto s = setDither("dither", "dithering", map,
                                   spec.usesDither() ? spec.dither : MasterSpec::Dither(MasterSpec::Dither::none)))
                return refuse(*s);
    }
    if (map.contains("mode")) {
        if (auto s = setMode("mode", "bounce mode", map, spec)) return refuse(*s);
    } else {
        const auto radio = LogicDialog::find(spec.mode.rawValue(), std::string_view("AXRadioButton"), *window);
        if (!radio || !DialogControl::ensureChecked(*radio))
            return refuse(fmt::format("The bounce mode would not stay {}.", lowered(spec.mode.rawValue())));
    }

    if (const auto tail = LogicDialog::find("Include Audio Tail", std::string_view("AXCheckBox"), *window)) {
        if (!DialogControl::setCheckbox(*tail, spec.includeAudioTail))
            return refuse("Audio tail would not stay as set.");
    } else if (spec.includeAudioTail) {
        return refuse("The bounce window has no Include Audio Tail option.");
    }

    controls = LogicDialog::controls(*window);
    std::vector<DialogControl> snapshots;
    for (const auto& c : controls) snapshots.push_back(c.control);
    for (const auto& [index, label] : LogicBounceSideEffects::find(snapshots, DialogMatch::logicVariants(pid))) {
        const auto& box = controls[static_cast<std::size_t>(index)].element;
        if (isOn(box)) {
            (void)press(box);
            pause(pressSettleSeconds);
            if (isOn(box)) return refuse(fmt::format("\"{}\" would not turn off.", label));
        }
        readBack_.push_back(label + ": off");
    }

    std::vector<std::string> popupLines;
    for (const auto& [key, entry] : map)
        popupLines.push_back(key + ": " + AXSafe::string(entry.element, "AXValue").value_or("?"));

    for (const auto format : {Format(Format::mp3), Format(Format::aac)}) {
        const auto box = boxes.find(format);
        if (!asks(format) || box == boxes.end() || isOn(box->second)) continue;
        (void)press(box->second);
        pause(pressSettleSeconds);
        if (!isOn(box->second)) return refuse(fmt::format("The {} destination would not stay on.", format.rawValue()));
    }
    for (const auto& [format, box] : boxes) {
        const bool on = isOn(box);
        readBack_.push_back(fmt::format("{}: {}", Format(format).rawValue(), on ? "on" : "off"));
        if (on != asks(format)) return refuse(fmt::format("{} did not read back as set.", Format(format).rawValue()));
    }
    for (auto& line : popupLines) readBack_.push_back(std::move(line));
    readBack_.push_back(fmt::format("mode: {}", spec.mode.rawValue()));

    auto bounceButton = LogicDialog::find("Bounce", std::string_view("AXButton"), *window);
    if (!bounceButton) bounceButton = LogicDialog::find("OK", std::string_view("AXButton"), *window);
    if (!bounceButton) return refuse("The bounce window has no Bounce button.");
    if (DriveStop::wasPressed()) return refuse(std::string(DriveStop::message));

    noted = LogicDialog::sheets(pid);
    if (const auto error = press(*bounceButton); error != AXError::success && error != AXError::cannotComplete)
        return refuse("Logic did not accept the Bounce button.");
    const auto panel = LogicDialog::waitForSheet(pid, noted, panelSeconds);
    if (!panel) return failedResult("Logic did not ask where to save the master. Nothing was bounced.");
    auto refuseInPanel = [&](std::string sentence) {
        LogicDialog::cancel(*panel);
        return failedResult(std::move(sentence) + std::string(nothingBounced));
    };

    const auto panelControls = LogicDialog::controls(*panel);
    for (const auto& c : panelControls) inventory_.push_back("save: " + c.control.inventoryLine());
    const auto field = std::ranges::find_if(panelControls, [](const CollectedControl& c) {
        return c.control.role == "AXTextField" && c.control.valueSettable;
    });
    bool named = false;
    if (field != panelControls.end()) {
        (void)field->element.setAttribute("AXValue", platform::AXValue(name));
        pause(nameSettleSeconds);
        named = AXSafe::string(field->element, "AXValue") == name;
    }
    if (!named) return refuseInPanel("Could not set the master's file name.");

    if (DriveStop::wasPressed()) return refuseInPanel(std::string(DriveStop::message));
    if (auto sentence = StemExporter::goToFolder(folder, *panel, pid, StemExporter::PathEntry::paste))
        return refuseInPanel(fmt::format("Could not point the bounce at {} ({}).", folderName, *sentence));
    if (DriveStop::wasPressed()) {
        LogicDialog::cancel(*panel);
        LogicDialog::stopBounce(pid);
        return failedResult(std::string(DriveStop::message) + std::string(nothingBounced));
    }

    std::optional<AXElement> confirm;
    const auto confirmDeadline = platform::clock().deadlineAfter(platform::Seconds(confirmSeconds));
    bool panelGone = false;
    while (true) {
        const auto role = AXSafe::string(*panel, "AXRole");
        if (!role) {
            panelGone = true;
            break;
        }
        confirm = LogicDialog::find("Bounce", std::string_view("AXButton"), *panel);
        if (!confirm) confirm = LogicDialog::find("Save", std::string_view("AXButton"), *panel);
        if (confirm) break;
        pause(confirmPollSeconds);
        if (platform::clock().monotonicNow() >= confirmDeadline) break;
    }
    if (confirm) {
        const auto error = press(*confirm);
        if (error != AXError::success && error != AXError::cannotComplete) {
            if (!LogicDialog::waitUntilGone(*panel, panelGoneSeconds))
                return refuseInPanel(fmt::format("Logic did not accept the save panel's Bounce button ({}).",
                                                 AXSafe::errorName(error)));
            readBack_.push_back(fmt::format(
                "the save panel closed before its Bounce button could be pressed ({}): Logic started the bounce itself",
                AXSafe::errorName(error)));
        }
    } else if (!panelGone && AXSafe::string(*panel, "AXRole")) {
        std::vector<std::string> buttons;
        for (const auto& c : LogicDialog::controls(*panel)) {
            if (c.control.role != "AXButton") continue;
            const auto& text = c.control.title && !c.control.title->empty() ? c.control.title : c.control.desc;
            if (text && !text->empty()) buttons.push_back(*text);
        }
        return refuseInPanel(fmt::format("The save panel had no Bounce button (its buttons: {}).", joined(buttons, 12, ", ")));
    } else {
        readBack_.push_back("the save panel closed as the folder was confirmed: Logic started the bounce itself");
    }

    readBack_.push_back("name: " + name);
    const bool written = waitForMaster(name, folder, pid, before, undoBefore.has_value());
    for (const auto& line : answered) readBack_.push_back(line);

    if (written) {
        for (auto& line : renameToTypedName(name, folder, namesBefore, spec)) readBack_.push_back(std::move(line));
        MasterBounceResult result;
        result.folder = folder;
        result.files = collectFiles(name, folder, spec.formats, before);
        result.checks = MasterVerifier::check(result.files, spec, projectSampleRate);
        const auto undoAfter = undoMenuTitle(pid);
        if ((undoAfter && undoAfter != undoBefore) || (!undoAfter && undoBefore))
            readBack_.push_back(fmt::format("Logic's undo history read \"{}\" before and \"{}\" after",
                                            undoBefore.value_or("nothing"), undoAfter.value_or("nothing")));
        else
            readBack_.push_back("undo history unchanged");
        result.settingsReadBack = readBack_;
        result.elapsedSeconds = std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
        return result;
    }

    std::vector<std::string> windows;
    for (const auto& sheet : LogicDialog::sheets(pid))
        if (AXSafe::string(sheet, "AXRole") == "AXSheet" || LogicDialog::isDialog(sheet))
            windows.push_back(windowLine(sheet));
    readBack_.push_back("when the wait ended, Logic showed: " +
                        (windows.empty() ? std::string("no windows") : joined(windows, 4, " | ")));
    const auto held = namesIn(stampsOf(folder));
    readBack_.push_back("the folder held: " + (held.empty() ? std::string("nothing") : joined(held, 8, ", ")));
    readBack_.push_back("Logic's undo reads: " + LogicMenu::undoTitle(pid).value_or("nothing (busy?)"));
    const std::string rest = fmt::format("Anything written so far is in {}.", folderName);
    if (stoppedBy)
        return failedResult(*stoppedBy + (stoppedBy->ends_with('.') ? " " : ". ") + rest);
    return failedResult(fmt::format("The bounce did not finish within {} minutes. {}",
                                    static_cast<long long>(timeout / 60), rest));
}

}  // namespace tavrel
