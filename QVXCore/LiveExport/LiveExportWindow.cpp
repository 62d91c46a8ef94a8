// Live's File › Export Audio/Video window driven as a user would: the range,
// what is rendered, every switch and pop-up read back, Export, the save
// panel, then the wait for Live's files. Solos come off around it.

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/SavePanel.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

using platform::AXElement;
using Result = LiveExportWindowResult;

constexpr float pressTimeout = 0.35f;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }
void press(const AXElement& element) { (void)AXSafe::perform(element, "AXPress", pressTimeout); }
bool answers(const AXElement& element) { return AXSafe::string(element, "AXRole").has_value(); }

std::string joinFirst(const std::vector<std::string>& items, std::size_t count, std::string_view separator = ", ") {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < count; ++i) out += (i ? std::string(separator) : "") + items[i];
    return out;
}

std::unique_ptr<AbletonBridge> bridge() {
    auto connected = AbletonBridge::connect(AbletonBridge::directory(), LiveExportEnvironment::ioTimeout,
                                            LiveExportEnvironment::turnTimeout);
    if (!connected) return nullptr;
    return std::move(*connected);
}

bool pressCancel(const AXElement& window) {
    LiveExportEnvironment::Counter counter = 0;
    const auto cancel = LiveExportEnvironment::findCancelButton(window, 0, 12, counter);
    if (!cancel) return false;
    press(*cancel);
    pause(0.5);
    return true;
}

struct Switch {
    std::string_view name;
    bool on;
};

}  // namespace

std::function<bool(const std::string&)> LiveExportEnvironment::renderedTrackTest(
    const LiveExportWindowSettings& settings) {
    const auto wanted = Text::lowercased(settings.renderedTrack);
    if (wanted == "main")
        return [](const std::string& title) {
            const auto lower = Text::lowercased(title);
            return lower == "main" || lower == "master";
        };
    if (wanted.contains("individual"))
        return [](const std::string& title) { return Text::lowercased(title).contains("individual"); };
    return [exact = settings.renderedTrack](const std::string& title) { return title == exact; };
}

LiveExportWindowResult LiveExportEnvironment::cancelExportWindow(std::string_view message, const AXElement& window,
                                                                 LiveExportWindowResult result) {
    (void)pressCancel(window);
    result.failure = std::string(message) + ". Nothing was exported.";
    return result;
}

LiveExportWindowResult LiveExportEnvironment::cancelSavePanel(std::string_view message, const AXElement& panel,
                                                              const AXElement& window,
                                                              LiveExportWindowResult result) {
    (void)LogicDialog::cancel(panel);
    if (answers(window)) (void)pressCancel(window);
    result.failure = std::string(message) + " Nothing was exported.";
    return result;
}

std::optional<std::string> LiveExportEnvironment::setNumberChoice(std::string_view label, std::string_view wanted,
                                                                  const AXElement& window,
                                                                  std::vector<std::string>& lines,
                                                                  long long number) const {
    const auto control = findControl(label, window);
    if (!control) return "The export window has no " + std::string(label) + " choice";
    const auto outcome = chooseNumber(*control, pid_, number);
    if (outcome.value && digitsEqual(*outcome.value, number)) {
        lines.push_back(Text::lowercased(label) + ": " + *outcome.value);
        return std::nullopt;
    }
    return std::string(label) + " would not stay " + std::string(wanted) + " (Live offers: " +
           joinFirst(outcome.offered, 12) + ")";
}

LiveExportWindowResult LiveExportEnvironment::exportThroughWindow(const LiveExportWindowSettings& settings,
                                                                  const std::string& baseName,
                                                                  const std::filesystem::path& folder) {
    Result result;
    if (DriveStop::isPressed()) {
        result.failure = std::string(DriveStop::message);
        return result;
    }
    std::vector<AbletonBridge::Track> tracks;
    {
        auto connection = bridge();
        auto read = connection ? connection->tracks() : AbletonBridge::Result<std::vector<AbletonBridge::Track>>(
                                                            std::unexpected(AbletonBridge::Failure::notRunning()));
        if (!connection || !read) {
            result.failure = std::string(scriptSentence);
            return result;
        }
        tracks = std::move(*read);
    }
    std::vector<AbletonBridge::Track> takenOff;
    for (const auto& track : tracks) {
        if (track.soloed != true) continue;
        bool off = false;
        if (auto connection = bridge()) {
            try {
                const auto now = connection->setSolo(track.index, track.name, false);
                off = now && !*now;
            } catch (const AbletonBridge::EncodingError&) {
            }
        }
        if (!off) {
            const auto notBack = soloTracks(takenOff);
            std::string failure = "Live would not take the solo off \"" + track.name +
                                  "\", so the export would hold only the soloed tracks. Nothing was exported.";
            if (!notBack.empty()) {
                std::vector<std::string> names;
                for (const auto& t : notBack) names.push_back(t.name);
                failure += " Still unsoloed \u2014 solo again in Live: " + joinFirst(names, names.size()) + ".";
            }
            result.failure = failure;
            return result;
        }
        takenOff.push_back(track);
    }
    result = driveExportWindow(settings, baseName, folder);
    const auto notBack = soloTracks(takenOff);
    if (!takenOff.empty()) {
        std::vector<std::string> names;
        for (const auto& t : takenOff) names.push_back(t.name);
        std::string line = "solo taken off for the export and put back: " + joinFirst(names, 4);
        if (names.size() > 4) line += " and " + std::to_string(names.size() - 4) + " more";
        result.lines.push_back(line);
    }
    if (!notBack.empty()) {
        std::vector<std::string> names;
        for (const auto& t : notBack) names.push_back(t.name);
        result.lines.push_back("solo not put back \u2014 solo again in Live: " + joinFirst(names, names.size()));
    }
    return result;
}

LiveExportWindowResult LiveExportEnvironment::driveExportWindow(const LiveExportWindowSettings& settings,
                                                                const std::string& baseName,
                                                                const std::filesystem::path& folder) {
    Result result;
    std::optional<AbletonBridge::Loop> loopBox;
    if (DriveStop::isPressed()) {
        result.failure = std::string(DriveStop::message);
        return result;
    }
    std::optional<AbletonBridge::Song> song;
    if (auto connection = bridge())
        if (auto read = connection->song()) song = *read;
    const auto range = song ? LiveExport::renderLength(*song) : std::nullopt;
    if (!range) {
        result.failure =
            "Live did not say how long the song is \u2014 the Tavrel script in Live is older than version 5. Quit "
            "Live and open it again to load the new one.";
        return result;
    }
    double beatsPerBar = 4;
    if (song->signatureNumerator && song->signatureDenominator && *song->signatureNumerator >= 1 &&
        *song->signatureDenominator >= 1)
        beatsPerBar = static_cast<double>(*song->signatureNumerator) * 4.0 /
                      static_cast<double>(*song->signatureDenominator);
    const long long bars = std::llround(range->length / beatsPerBar);
    result.lines.push_back(fmt::format(
        "range: from the start, {} bar(s) \u2014 the last clip ends at beat {:.2f}, one bar more for what rings on",
        bars, song->lastEventTime.value_or(song->songLength.value_or(0))));

    const auto application = AXSafe::application(pid_);
    const auto windowsBefore = AXSafe::windows(application);
    LogicFront::raise(pid_);
    for (double waited = 0; waited < 2; waited += 0.1) {
        if (const auto front = AXSafe::boolean(application, "AXFrontmost")) {
            if (*front) break;
        } else {
            bool active = false;
            for (const auto& running : platform::workspace().runningApplications())
                if (running.pid == pid_) active = running.active;
            if (active) break;
        }
        pause(0.1);
    }

    // From here every way out puts the loop back.
    auto out = [&](Result r) {
        restoreLoop(loopBox);
        return r;
    };

    auto opened = openExportWindow(pid_);
    if (!opened) {
        result.failure = (opened.error().empty() ? std::string("Live's export window did not open") : opened.error()) + ".";
        return result;
    }
    AXElement window = *opened;

    // Range.
    const auto start = findPositionFields("Start of Rendered Sample", window);
    const auto length = findPositionFields("Length of Rendered Sample", window);
    if (!start || !length) return out(cancelExportWindow("The export window's range was not found", window, result));
    const auto startFirst = readNumbers(*start);
    const auto lengthFirst = readNumbers(*length);
    if (startFirst && lengthFirst) {
        const std::vector<long long> wantStart{1, 1, 1}, wantLength{bars, 0, 0};
        if (*startFirst != wantStart)
            for (std::size_t i = 0; i < 3; ++i) (void)stepTo((*start)[i], wantStart[i]);
        if (*lengthFirst != wantLength)
            for (std::size_t i = 0; i < 3; ++i) (void)stepTo((*length)[i], wantLength[i]);
        const auto startNow = readNumbers(*start);
        const auto lengthNow = readNumbers(*length);
        const auto text = [](const std::optional<std::vector<long long>>& n) {
            return n ? positionText(*n) : std::string("?");
        };
        std::string line = "range in the window: " + text(startNow) + " for " + text(lengthNow);
        if (startNow != startFirst || lengthNow != lengthFirst)
            line += " (it opened at " + text(startFirst) + " for " + text(lengthFirst) + ")";
        result.lines.push_back(line);
        if (startNow != wantStart || lengthNow != wantLength)
            return out(cancelExportWindow("The export window's range would not stay 1.1.1 for " +
                                              std::to_string(bars) + ".0.0 (it reads " + text(startNow) + " for " +
                                              text(lengthNow) + ")",
                                          window, result));
    } else {
        (void)pressCancel(window);
        std::optional<AbletonBridge::LoopChange> change;
        if (auto connection = bridge()) {
            try {
                if (auto set = connection->setLoop(0, range->length, range->loopOn)) change = *set;
            } catch (const AbletonBridge::EncodingError&) {
            }
        }
        if (!change) {
            result.failure = "Live's loop could not be set to the song's length.";
            return result;
        }
        loopBox = change->before;
        auto again = openExportWindow(pid_);
        if (!again) {
            result.failure =
                (again.error().empty() ? std::string("Live's export window did not open again") : again.error()) + ".";
            return out(result);
        }
        window = *again;
        if (song->tempo && *song->tempo > 0) {
            result.seconds = range->length * 60.0 / *song->tempo;
            result.lengthLine = fmt::format("{} bar(s) at {:.2f} BPM = {:.2f} s", bars, *song->tempo, result.seconds);
        }
        result.lines.push_back("range: Live does not show it to Tavrel, so the loop was set to the " +
                               std::to_string(bars) +
                               " bar(s) from the start for the export \u2014 the window takes its range from it "
                               "\u2014 and put back afterwards");
    }

    // Rendered track.
    const auto chooser = findControl("Rendered Track Chooser", window);
    if (!chooser) return out(cancelExportWindow("The export window has no Rendered Track choice", window, result));
    const auto test = renderedTrackTest(settings);
    const auto rendered = choose(*chooser, pid_, test);
    if (rendered.value && test(*rendered.value)) {
        result.lines.push_back("rendered track: " + *rendered.value);
    } else {
        return out(cancelExportWindow("Rendered Track would not stay " + settings.renderedTrack + " (Live offers: " +
                                          joinFirst(rendered.offered, 12) + ")",
                                      window, result));
    }

    // Switches: every one wanted on before any wanted off.
    const std::vector<Switch> table{{"Include Return and Main Effects", settings.includeReturnsAndMain},
                                    {"Render as Loop", false},
                                    {"Convert to Mono", false},
                                    {"Normalize", settings.normalize},
                                    {"Create Analysis File", false},
                                    {"Encode PCM", settings.pcmFileType.has_value()},
                                    {"Encode MP3", settings.encodeMP3}};
    std::vector<Switch> ordered;
    for (const auto& s : table)
        if (s.on) ordered.push_back(s);
    for (const auto& s : table)
        if (!s.on) ordered.push_back(s);
    for (const auto& s : ordered) {
        Counter counter = 0;
        const auto element = findDescribed(window, 0, 12, counter, labelSet(s.name));
        if (!element)
            return out(cancelExportWindow("The export window has no \"" + std::string(s.name) + "\" switch", window,
                                          result));
        if (AXSafe::boolean(*element, "AXEnabled") == false) {
            result.lines.push_back(Text::lowercased(s.name) + ": greyed out in Live, left " +
                                   AXSafe::string(*element, "AXValue").value_or("?"));
            continue;
        }
        if (!setSwitch(*element, s.on))
            return out(cancelExportWindow(
                "\"" + std::string(s.name) + "\" would not stay " + (s.on ? "on" : "off"), window, result));
        result.lines.push_back(Text::lowercased(s.name) + ": " + (s.on ? "on" : "off"));
    }

    // Rate, type, depth, dither.
    if (!settings.sampleRate) {
        const auto control = findControl("Sample Rate", window);
        result.lines.push_back("sample rate: " +
                               (control ? AXSafe::string(*control, "AXValue").value_or("?") : std::string("?")) +
                               ", as Live has it");
    } else if (auto problem = setNumberChoice("Sample Rate", std::to_string(*settings.sampleRate), window,
                                              result.lines, *settings.sampleRate)) {
        return out(cancelExportWindow(*problem, window, result));
    }
    if (const auto control = findControl("Sample Rate", window)) {
        const auto d = digits(AXSafe::string(*control, "AXValue").value_or(""));
        if (!d.empty() && d.size() < 10) result.sampleRate = std::stoi(d);
    }
    if (settings.pcmFileType) {
        if (auto problem = setNamedChoice("File Type", *settings.pcmFileType, *settings.pcmFileType, window, pid_,
                                          result.lines))
            return out(cancelExportWindow(*problem, window, result));
        if (settings.bitDepth)
            if (auto problem = setDigitsChoice("Recording Bit Depth", *settings.bitDepth, *settings.bitDepth, window,
                                               pid_, result.lines))
                return out(cancelExportWindow(*problem, window, result));
        const auto ditherControl = findControl("Dither Options", window);
        if (ditherControl && AXSafe::boolean(*ditherControl, "AXEnabled") != false)
            if (auto problem = setDitherChoice("Dither Options", settings.dither, ditherText(settings.dither), window,
                                               pid_, result.lines))
                return out(cancelExportWindow(*problem, window, result));
    }

    // Export and the save panel.
    const auto exportButton = findControl("Export", window);
    if (!exportButton) return out(cancelExportWindow("The export window has no Export button", window, result));
    const auto sheetsBefore = LogicDialog::sheets(pid_);
    press(*exportButton);
    auto panel = LogicDialog::waitForSheet(pid_, sheetsBefore, 10);
    if (!panel) {
        if (answers(window)) (void)pressCancel(window);
        result.failure = "Live did not ask where to save the export. Nothing was exported.";
        return out(result);
    }
    auto field = LogicDialog::saveNameField(*panel, 5);
    if (!field) {
        for (const auto& floating : AXSafe::windows(application)) {
            if (floating == *panel || AXSafe::string(floating, "AXSubrole") != "AXFloatingWindow") continue;
            if ((field = LogicDialog::saveNameField(floating, 0.5))) {
                panel = floating;
                break;
            }
        }
    }
    if (!field) {
        std::vector<std::string> described;
        for (const auto& [element, control] : LogicDialog::controls(*panel))
            if (control.role == "AXTextField")
                described.push_back(control.desc.value_or(control.title.value_or(control.value.value_or("untitled"))));
        return out(cancelSavePanel("Live's save panel had no file-name field Tavrel could use (" +
                                       (described.empty() ? std::string("none") : joinFirst(described, 12)) + ").",
                                   *panel, window, result));
    }
    if (!LogicDialog::setNameField(*field, baseName, {"wav", "aif", "aiff", "flac", "mp3"}))
        return out(cancelSavePanel("The export's file name could not be set (the field reads \"" +
                                       AXSafe::string(*field, "AXValue").value_or("") + "\").",
                                   *panel, window, result));
    // A panel gone once the folder was confirmed took that as its own
    // confirmation: Live is exporting, and the next step says so.
    const auto pointed = StemExporter::goToFolder(folder, *panel, pid_, StemExporter::PathEntry::setAndBackspace);
    if (const auto& problem = pointed; problem && answers(*panel)) {
        std::string sentence = *problem;
        for (std::size_t at; (at = sentence.find("Logic")) != std::string::npos;) sentence.replace(at, 5, "Live");
        return out(cancelSavePanel("The export could not be pointed at " + folder.filename().string() + " (" +
                                       sentence + ").",
                                   *panel, window, result));
    }
    bool confirmed = false;
    const auto closedItself = "the save panel closed as the folder was confirmed: Live started exporting itself";
    for (double waited = 0; waited <= 3 && !confirmed; waited += 0.2) {
        if (!answers(*panel)) {
            result.lines.push_back(closedItself);
            confirmed = true;
            break;
        }
        for (const auto* title : {"Save", "Export"}) {
            if (const auto button = LogicDialog::find(title, std::string_view("AXButton"), *panel)) {
                press(*button);
                confirmed = true;
                break;
            }
        }
        if (!confirmed) pause(0.2);
    }
    if (!confirmed) {
        if (!answers(*panel)) {
            result.lines.push_back(closedItself);
        } else {
            std::vector<std::string> labels;
            for (const auto& [element, control] : LogicDialog::controls(*panel)) {
                if (control.role != "AXButton") continue;
                auto label = control.title.value_or(control.desc.value_or(""));
                if (!label.empty()) labels.push_back(std::move(label));
            }
            return out(cancelSavePanel(
                "The save panel had no Save button (its buttons: " + joinFirst(labels, 12) + ").", *panel, window,
                result));
        }
    }

    result.lines.push_back("name: " + baseName);
    auto waited = waitForExport(folder, windowsBefore, settings.expectedFiles, *panel, window);
    result.files = std::move(waited.files);
    result.lines.insert(result.lines.end(), waited.lines.begin(), waited.lines.end());
    if (answers(*panel)) {
        (void)LogicDialog::cancel(*panel);
        result.lines.push_back("the save panel was still open: cancelled");
    }
    if (answers(window)) {
        (void)pressCancel(window);
        result.lines.push_back("the export window was still open: closed");
    }
    if (waited.failure)
        result.failure = waited.failure;
    else if (result.files.empty())
        result.failure = "Live wrote no file into " + folder.filename().string() + ".";
    return out(result);
}

}  // namespace tavrel
