// Stems by soloing each track by name in Logic's track list and bouncing
// the master.

#include "QVXCore/StemExport/SoloBouncer.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Delivery/AudioPadding.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Master/MasterBouncer.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tavrel::SoloBouncer {

namespace {

namespace fs = std::filesystem;
using platform::AXElement;

constexpr double soloWaitSeconds = 1;
constexpr double soloPollSeconds = 0.1;
constexpr int buttonSearchNodes = 60;
constexpr int buttonSearchDepth = 3;
constexpr int labelDepth = 3;
constexpr std::size_t labelLimit = 12;

// The text between the first opening quote and the last closing one.
std::optional<std::string> quotedTitle(const std::string& text) {
    std::size_t open = std::string::npos, openLength = 0;
    for (const std::string_view quote : {std::string_view("\""), std::string_view("\u201C")}) {
        const auto at = text.find(quote);
        if (at != std::string::npos && at < open) open = at, openLength = quote.size();
    }
    if (open == std::string::npos) return std::nullopt;
    const auto from = open + openLength;
    std::size_t close = std::string::npos;
    for (const std::string_view quote : {std::string_view("\""), std::string_view("\u201D")}) {
        const auto at = text.rfind(quote);
        if (at != std::string::npos && at >= from && (close == std::string::npos || at > close)) close = at;
    }
    if (close == std::string::npos || close == from) return std::nullopt;
    return text.substr(from, close - from);
}

std::vector<std::pair<int, AXElement>> headerRows(int32_t pid, bool& found) {
    std::vector<std::pair<int, AXElement>> rows;
    const auto header = TrackSelection::tracksHeader(pid);
    found = header.has_value();
    if (!header) return rows;
    for (const auto& row : TrackSelection::trackHeaders(*header)) rows.emplace_back(row.number, row.element);
    return rows;
}

bool isButton(const AXElement& element) {
    const auto role = AXSafe::string(element, "AXRole");
    return role == "AXCheckBox" || role == "AXButton";
}

std::optional<AXElement> soloIn(const AXElement& row) {
    int visited = 0;
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(6));
    std::function<std::optional<AXElement>(const AXElement&, int)> search = [&](const AXElement& element, int depth) -> std::optional<AXElement> {
        for (const auto& child : AXSafe::children(element)) {
            if (++visited > buttonSearchNodes || platform::clock().monotonicNow() >= deadline) return std::nullopt;
            if (isButton(child) && AXSafe::string(child, "AXDescription") == "Solo") return child;
            if (depth + 1 < buttonSearchDepth)
                if (auto found = search(child, depth + 1)) return found;
        }
        return std::nullopt;
    };
    return search(row, 0);
}

bool reads(const AXElement& button, bool on) { return (AXSafe::number(button).value_or(0) != 0) == on; }

void moveBlank(const std::vector<MasterFile>& files, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder / StemExporter::blankStemsFolder, error);
    for (const auto& file : files)
        (void)Files::moveNoReplace(file.url, folder / StemExporter::blankStemsFolder / file.url.filename());
}

}  // namespace

bool Result::succeeded() const {
    return !failure && std::ranges::all_of(checks, [](const StemCheck& c) { return c.passed || c.warning; });
}

std::vector<std::pair<int, AXElement>> rowsNamed(const std::vector<std::pair<int, AXElement>>& rows,
                                                 const std::string& name) {
    std::vector<std::pair<int, AXElement>> named;
    for (const auto& row : rows) {
        const auto description = AXSafe::string(row.second, "AXDescription");
        if (!description) continue;
        if (quotedTitle(*description) == name) named.push_back(row);
    }
    return named;
}

std::optional<AXElement> soloButton(const std::string& name, int32_t pid) {
    bool found = false;
    const auto named = rowsNamed(headerRows(pid, found), name);
    if (named.size() != 1) return std::nullopt;
    return soloIn(named.front().second);
}

bool waitForSolo(bool on, const std::string& name, int32_t pid, double seconds) {
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(seconds));
    for (;;) {
        if (const auto button = soloButton(name, pid)) {
            const auto value = AXSafe::number(*button);
            if (value ? (*value != 0) == on : !on) return true;
        }
        if (platform::clock().monotonicNow() >= deadline) return false;
        platform::clock().sleep(platform::Seconds(soloPollSeconds));
    }
}

bool setSolo(const std::string& name, bool on, int32_t pid, TrackListSurface* surface, std::optional<int> number,
             const std::function<void(int)>& opened) {
    auto button = soloButton(name, pid);
    if (!button && surface) {
        (void)TrackListReader::scrollToNamedTrack(name, number.value_or(0), *surface, !number.has_value(), opened);
        button = soloButton(name, pid);
    }
    if (!button) return false;
    if (reads(*button, on)) return true;
    (void)AXSafe::perform(*button, "AXPress", AXSafe::applicationTimeoutSeconds);
    if (waitForSolo(on, name, pid, soloWaitSeconds)) return true;
    const auto again = soloButton(name, pid);
    if (!again) return false;
    const auto frame = AXSafe::frame(*again);
    if (!frame) return false;
    if (!LogicTrackColor::clickInLogic(pid, {(frame->minX() + frame->maxX()) / 2, (frame->minY() + frame->maxY()) / 2}))
        return false;
    return waitForSolo(on, name, pid, soloWaitSeconds);
}

std::vector<std::string> buttonLabels(const AXElement& row) {
    std::vector<std::string> labels;
    std::function<void(const AXElement&, int)> walk = [&](const AXElement& element, int depth) {
        for (const auto& child : AXSafe::children(element)) {
            if (labels.size() >= labelLimit) return;
            if (isButton(child))
                labels.push_back(AXSafe::string(child, "AXDescription").value_or(AXSafe::string(child, "AXTitle").value_or("?")));
            if (depth < labelDepth) walk(child, depth + 1);
        }
    };
    walk(row, 1);
    return labels;
}

std::string whyNot(const std::string& name, int32_t pid) {
    bool found = false;
    const auto rows = headerRows(pid, found);
    if (!found) return "Logic's track list was not found";
    const auto named = rowsNamed(rows, name);
    if (named.size() == 1) {
        const auto button = soloIn(named.front().second);
        if (!button) {
            const auto labels = buttonLabels(named.front().second);
            std::string joined;
            for (const auto& label : labels) joined += (joined.empty() ? "" : ", ") + label;
            return fmt::format("its row has no Solo button (its buttons: {})", joined.empty() ? "none" : joined);
        }
        const auto value = AXSafe::number(*button);
        return fmt::format("its Solo button reads {} after being pressed",
                           value ? fmt::format("{:.1f}", *value) : std::string("nothing"));
    }
    return fmt::format("its row is on screen {} times", named.size());
}

Result bounce(const std::vector<std::string>& names, const MasterSpec& spec, int32_t pid, const fs::path& folder,
              std::optional<int> projectSampleRate) {
    Result result;
    auto bounceSpec = spec;
    bounceSpec.formats = {MasterSpec::Format::pcm};

    // Shut stacks are opened for the scan (and shut again), so the tracks in
    // them have numbers too.
    const auto scan = SessionScanner::scan(true, false, false);
    AXTrackListSurface surface(pid);
    std::optional<std::string> soloedRow;
    (void)TrackListReader::read(surface, true, false, SessionScanner::readerLimits, std::nullopt,
                                [&](TrackListSurface&, const std::vector<ListRow>& rows) {
                                    for (const auto& row : rows)
                                        if (row.soloed == true) {
                                            soloedRow = row.name;
                                            break;
                                        }
                                });
    FolderMemory::forgetAll();
    if (!soloedRow && !scan.failure)
        for (const auto& track : scan.tracks)
            if (track.soloed == true) {
                soloedRow = track.name;
                break;
            }
    if (soloedRow) {
        result.failure = fmt::format("\"{}\" is already soloed. Take its solo off first, so each stem is only itself.",
                                     *soloedRow);
        return result;
    }

    std::map<std::string, int> counts, numbers;
    for (const auto& track : scan.tracks) ++counts[track.name];
    for (const auto& track : scan.tracks)
        if (counts[track.name] == 1) numbers[track.name] = track.trackNumber;

    std::vector<int> opened;
    const auto noteOpened = [&](int number) { opened.push_back(number); };
    struct ShutAgain {
        std::vector<int>& opened;
        AXTrackListSurface& surface;
        ~ShutAgain() {
            DriveStop::PuttingBack puttingBack;
            (void)TrackListReader::shutStacks(opened, surface);
        }
    } shutAgain{opened, surface};

    const auto projectRate = projectSampleRate ? std::optional<double>(*projectSampleRate) : std::nullopt;
    for (const auto& name : names) {
        if (DriveStop::isPressed()) {
            result.failure = std::string(DriveStop::message);
            return result;
        }
        std::optional<int> number;
        if (const auto it = numbers.find(name); it != numbers.end()) number = it->second;
        else if (!scan.failure) {
            const int count = counts.contains(name) ? counts.at(name) : 0;
            result.failure = fmt::format("\"{}\" is {}, so it cannot be soloed by name.", name,
                                         count == 0 ? std::string("not in Logic's track list")
                                                    : fmt::format("in Logic's track list {} times", count));
            return result;
        }
        // Taking the solo off is putting back: the Esc that stopped the
        // bounce must not stop the search for a track that moved meanwhile.
        const auto soloOff = [&] {
            DriveStop::PuttingBack puttingBack;
            return setSolo(name, false, pid, &surface, number, noteOpened);
        };
        if (!setSolo(name, true, pid, &surface, number, noteOpened)) {
            // An Esc during the search is why it failed: say so, not what the
            // stopped search happened to see.
            result.failure = DriveStop::isPressed()
                                 ? std::string(DriveStop::message)
                                 : fmt::format("\"{}\" could not be soloed: {}.", name, whyNot(name, pid));
            (void)soloOff();
            return result;
        }
        MasterBouncer bouncer(bounceSpec, bounceTimeoutSeconds);
        const auto bounced = bouncer.bounce(pid, folder, name, projectRate);
        if (!soloOff()) {
            result.failure = fmt::format("\"{}\"'s solo could not be taken off again: {}.", name, whyNot(name, pid));
            (void)soloOff();
            return result;
        }
        std::vector<StemCheck> failing;
        for (const auto& check : bounced.checks) {
            if (check.passed) continue;
            if (check.warning)
                result.checks.push_back(check);
            else
                failing.push_back(check);
        }
        const bool onlyNotSilent = !failing.empty() && std::ranges::all_of(failing, [](const StemCheck& c) {
            return c.name == "Not silent";
        });
        bool allBlank = !bounced.files.empty() && StemVerifier::allPass(bounced.checks);
        if (allBlank)
            for (const auto& file : bounced.files) {
                const auto measured = StemVerifier::measureFile(file.url, StemVerifier::measuringFloorDb);
                if (!measured || !measured->isBlank()) allBlank = false;
            }
        if (!bounced.failure && (onlyNotSilent || allBlank)) {
            moveBlank(bounced.files, folder);
            result.blank.push_back(name);
        } else if (!bounced.failure && !bounced.files.empty() && StemVerifier::allPass(bounced.checks)) {
            for (const auto& file : bounced.files) result.files.push_back(file.url);
            result.bounced.push_back(name);
        } else {
            result.failure = fmt::format("\"{}\": {}", name, bounced.summary());
            for (auto& check : failing) result.checks.push_back(std::move(check));
            const auto& lines = bounced.settingsReadBack;
            const auto from = lines.size() > keptReadBackLines ? lines.size() - keptReadBackLines : 0;
            for (auto i = from; i < lines.size(); ++i) result.details.push_back(name + " \u00B7 " + lines[i]);
            return result;
        }
    }

    int64_t longest = 0;
    std::vector<std::pair<fs::path, int64_t>> measured;
    for (const auto& file : result.files)
        if (const auto m = StemVerifier::measureFile(file, StemVerifier::measuringFloorDb)) {
            measured.emplace_back(file, m->frames);
            longest = std::max(longest, m->frames);
        }
    std::vector<std::string> padded;
    for (const auto& [file, frames] : measured) {
        if (frames >= longest) continue;
        try {
            if (AudioPadding::pad(file, longest)) padded.push_back(file.filename().string());
        } catch (const std::exception&) {
        }
    }
    if (!padded.empty()) {
        std::string joined;
        for (const auto& name : padded) joined += (joined.empty() ? "" : ", ") + name;
        result.details.push_back("given silence at the end to the longest stem's length: " + joined);
    }
    std::vector<StemFile> after;
    for (const auto& file : result.files)
        if (auto m = StemVerifier::measureFile(file, StemVerifier::measuringFloorDb)) after.push_back(std::move(*m));

    std::string detail = fmt::format("{} of {}", result.bounced.size(), names.size());
    if (!result.blank.empty()) {
        std::string joined;
        for (const auto& name : result.blank) joined += (joined.empty() ? "" : ", ") + name;
        detail += "; blank, set aside: " + joined;
    }
    result.checks.emplace_back("Every stem was bounced", result.bounced.size() + result.blank.size() == names.size(),
                               detail);
    if (!after.empty()) {
        const bool same = std::ranges::all_of(after, [&](const StemFile& f) { return f.frames == after.front().frames; });
        std::string lengths;
        for (const auto& f : after) lengths += fmt::format("{}{} {:.3f} s", lengths.empty() ? "" : ", ", f.fileName, f.seconds);
        result.checks.emplace_back("All files the same length (aligned)", same,
                                   same ? std::string("every file") : "lengths differ: " + lengths);
    }
    return result;
}

}  // namespace tavrel::SoloBouncer
