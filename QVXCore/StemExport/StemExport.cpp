// Stems through Logic's own File › Export: the dated folder, the export
// dialog set from the delivery and read back, the wait, the files sorted
// out, converted, verified and described.

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Delivery/FreeSpace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Organise/LogicStemExport.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace tavrel {

namespace {

namespace fs = std::filesystem;
using platform::AXElement;
using platform::AXError;

constexpr std::int64_t freeSpaceFloor = 1'000'000'000;
constexpr double menuSeconds = 2;
constexpr double dialogSeconds = 6;
constexpr double boxSettleSeconds = 0.15;
constexpr double secondPressSeconds = 1;

// ---- The export dialog's settings ------------------------------------------

struct FoundBox {
    AXElement element;
    std::string label;
};

struct BoxMatch {
    std::map<std::string, FoundBox> boxes;
    std::optional<DialogMeaning> missingRequired;
    std::vector<DialogMeaning> missingOptional;
};

std::vector<DialogControl> snapshots(const std::vector<CollectedControl>& collected) {
    std::vector<DialogControl> controls;
    for (const auto& c : collected) controls.push_back(c.control);
    return controls;
}

BoxMatch matchCheckBoxes(const AXElement& dialog, const DialogMatch::Variants& variants) {
    const auto collected = LogicDialog::controls(dialog);
    const auto found = DialogMatch::match(LogicExportDialog::meanings(), "AXCheckBox", snapshots(collected), variants);
    BoxMatch match;
    for (const auto& [name, index] : found.indices) {
        const auto& control = collected[static_cast<std::size_t>(index)].control;
        std::string label = control.title && !control.title->empty() ? *control.title
                            : control.desc && !control.desc->empty() ? *control.desc
                                                                     : name;
        match.boxes.emplace(name, FoundBox{collected[static_cast<std::size_t>(index)].element, std::move(label)});
    }
    if (!found.missingRequired.empty()) match.missingRequired = found.missingRequired.front();
    match.missingOptional = found.missingOptional;
    return match;
}

std::optional<bool> boxReads(const AXElement& box) {
    const auto value = AXSafe::number(box);
    if (!value) return std::nullopt;
    return *value != 0;
}

struct PopUp {
    AXElement element;
    std::vector<std::string> items;
};

constexpr std::array<std::string_view, 4> popUpKinds{"range", "type", "depth", "normalize"};

std::string wantedItem(std::string_view kind, const DeliverySpec& spec) {
    if (kind == "range") return spec.alignToProjectLength ? "Extend File Length to Project End" : "Trim Silence at File End";
    if (kind == "type") {
        switch (spec.fileType) {
        case DeliverySpec::FileType::wave: return "WAVE";
        case DeliverySpec::FileType::aiff: return "AIFF";
        case DeliverySpec::FileType::caf: return "CAF";
        }
    }
    if (kind == "depth") {
        switch (spec.bitDepth) {
        case DeliverySpec::BitDepth::b16: return "16";
        case DeliverySpec::BitDepth::b24: return "24";
        case DeliverySpec::BitDepth::b32float: return "32";
        }
    }
    switch (spec.normalize) {
    case DeliverySpec::Normalize::off: return "Off";
    case DeliverySpec::Normalize::overloadProtectionOnly: return "Overload Protection Only";
    case DeliverySpec::Normalize::on: return "On";
    }
    return "Off";
}

std::string cannotSet(std::string_view kind, const std::string& wanted) {
    if (kind == "range") return fmt::format("Could not set the range to {}.", wanted);
    if (kind == "type") return fmt::format("Could not set the file type to {}.", wanted);
    if (kind == "depth") return "Could not set the bit depth.";
    return fmt::format("Could not set normalisation to {}.", wanted);
}

// Every setting the spec asks for, changed only where it differs, then read
// back into the read-back list. None, or the sentence that stops the export.
std::optional<std::string> setAndReadBack(const AXElement& dialog, const BoxMatch& match, const DeliverySpec& spec,
                                          const DialogMatch::Variants& variants, std::vector<std::string>& readBack) {
    std::map<std::string, PopUp> popUps;
    // The save panel's folder pop-up, in whatever language it shows its title.
    const auto where = variants("Where:");
    for (const auto& [element, control] : LogicDialog::controls(dialog)) {
        if (control.role != "AXPopUpButton" || control.enabled == false) continue;
        if (control.title && where.contains(DialogMatch::fold(*control.title))) continue;
        auto items = LogicDialog::popUpItems(element);
        if (const auto kind = LogicExportDialog::popUpKind(items, variants); kind && !popUps.contains(*kind))
            popUps.emplace(*kind, PopUp{element, std::move(items)});
    }
    for (const auto kind : popUpKinds)
        if (!popUps.contains(std::string(kind)))
            return fmt::format("Could not identify the export dialog's {} setting. Nothing was exported.", kind);

    const auto wanted = LogicExportDialog::wantedStates(spec);
    for (const auto& [name, on] : wanted) {
        const auto box = match.boxes.find(name);
        if (box == match.boxes.end()) continue;
        const auto reads = boxReads(box->second.element);
        if (reads ? *reads != on : on) {
            (void)AXSafe::perform(box->second.element, "AXPress", LogicDialog::closingPressTimeoutSeconds);
            platform::clock().sleep(platform::Seconds(boxSettleSeconds));
        }
        const auto after = boxReads(box->second.element);
        if (after ? *after != on : on)
            return fmt::format("\"{}\" would not stay {}.", box->second.label, on ? "on" : "off");
    }

    for (const auto kind : popUpKinds) {
        const auto& popUp = popUps.at(std::string(kind));
        const std::string item = wantedItem(kind, spec);
        std::optional<std::string> choice;
        if (kind == "depth") {
            const auto it = std::ranges::find_if(popUp.items, [&](const std::string& t) { return t.contains(item); });
            if (it != popUp.items.end()) choice = *it;
        } else {
            choice = DialogMatch::firstShowing(item, popUp.items, variants);
        }
        if (!choice || !LogicDialog::choosePopUpItem(popUp.element, *choice)) return cannotSet(kind, item);
    }

    for (const auto& [name, on] : wanted) {
        const auto box = match.boxes.find(name);
        if (box == match.boxes.end()) continue;
        const bool reads = AXSafe::number(box->second.element).value_or(0) != 0;
        readBack.push_back(fmt::format("{}: {}", box->second.label, reads ? "on" : "off"));
        if (reads != on) return fmt::format("\"{}\" reads {} after setting it.", box->second.label, reads ? "on" : "off");
    }
    for (const auto kind : popUpKinds)
        readBack.push_back(
            fmt::format("{}: {}", kind, AXSafe::string(popUps.at(std::string(kind)).element, "AXValue").value_or("?")));
    return std::nullopt;
}

// ---- The export -------------------------------------------------------------

bool isRunning(int32_t pid) {
    const auto running = platform::workspace().runningApplications();
    return std::ranges::any_of(running, [pid](const auto& app) { return app.pid == pid; });
}

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

StemExportResult failed(std::string sentence, const std::optional<fs::path>& folder,
                        std::vector<std::string> readBack, platform::MonoTime start) {
    if (folder) {
        // A folder the user never saw anything in goes again.
        std::error_code error;
        fs::directory_iterator it(*folder, error);
        if (!error && it == fs::directory_iterator()) (void)moveToTrash(*folder);
    }
    StemExportResult result;
    result.failure = std::move(sentence);
    result.settingsReadBack = std::move(readBack);
    result.elapsedSeconds = secondsSince(start);
    return result;
}

std::string quotedList(std::vector<std::string> names) {
    std::ranges::sort(names);
    std::string text;
    for (const auto& name : names) text += fmt::format("{}\"{}\"", text.empty() ? "" : ", ", name);
    return text;
}

std::vector<std::string> keptInOrder(const std::vector<std::string>& expected, const std::vector<std::string>& kept) {
    std::vector<std::string> out;
    for (const auto& name : expected)
        if (std::ranges::find(kept, name) != kept.end()) out.push_back(name);
    return out;
}

}  // namespace

StemExportResult StemExporter::exportStems(int32_t pid, const fs::path& parent,
                                           const std::vector<std::string>& trackNames,
                                           const std::vector<std::string>& expectedNames,
                                           const std::vector<std::string>& folderNames,
                                           const std::vector<std::string>& exportPath,
                                           const std::optional<std::vector<std::string>>& groups,
                                           const std::optional<std::vector<std::string>>& chosen,
                                           const std::vector<std::string>& notes) const {
    const auto start = platform::clock().monotonicNow();
    std::vector<std::string> readBack = notes;
    if (!isRunning(pid)) return failed("Logic is not running.", std::nullopt, readBack, start);

    auto document = LogicDocument::state(pid);
    if (!document.url && LogicFront::bringForward(pid, LogicFront::defaultLimitSeconds))
        document = LogicDocument::state(pid);
    if (!document.url) {
        if (document.title && document.title->starts_with("Untitled"))
            return failed("The project in Logic has never been saved. Save it first, then export.", std::nullopt,
                          readBack, start);
        return failed("Logic has no project open.", std::nullopt, readBack, start);
    }

    if (const auto free = FreeSpace::available(parent); free && *free < freeSpaceFloor)
        return failed("Less than 1 GB free where the stems would go.", std::nullopt, readBack, start);

    const std::string projectName = document.url->stem().string();
    fs::path destination;
    try {
        destination = makeDestination(parent, projectName, "stems");
    } catch (const fs::filesystem_error& error) {
        return failed("Could not create the destination: " + error.code().message(), std::nullopt, readBack, start);
    } catch (const std::exception& error) {
        return failed(std::string("Could not create the destination: ") + error.what(), std::nullopt, readBack,
                      start);
    }

    if (!LogicFront::bringForward(pid, LogicFront::defaultLimitSeconds))
        return failed(LogicFront::unreachableMessage(), destination, readBack, start);
    const auto undoBefore = LogicMenu::undoTitle(pid);
    const auto sheetsBefore = LogicDialog::sheets(pid);
    if (auto why = LogicMenu::pressOrExplain(exportPath, pid, menuSeconds))
        return failed(std::move(*why), destination, readBack, start);
    const auto dialog = LogicDialog::waitForSheet(pid, sheetsBefore, dialogSeconds);
    if (!dialog) return failed("The export dialog did not open.", destination, readBack, start);
    auto refuse = [&](std::string sentence) {
        (void)LogicDialog::cancel(*dialog);
        return failed(std::move(sentence), destination, readBack, start);
    };

    const auto variants = DialogMatch::logicVariants(pid);
    const auto boxes = matchCheckBoxes(*dialog, variants);
    if (boxes.missingRequired) {
        const auto& meaning = *boxes.missingRequired;
        return refuse(fmt::format("The export dialog has no \"{}\" option ({}). This Logic version is not one this "
                                  "build knows; nothing was exported.",
                                  meaning.aliases.empty() ? meaning.name : meaning.aliases.front(), meaning.name));
    }
    for (const auto& meaning : boxes.missingOptional)
        readBack.push_back(
            fmt::format("{}: not in this Logic's export dialog \u2014 left as Logic has it", meaning.name));

    auto exportButton = LogicDialog::find("Export", "AXButton", *dialog);
    if (!exportButton) return refuse("The export dialog has no Export button.");

    if (auto why = goToFolder(destination, *dialog, pid, PathEntry::paste))
        return refuse(fmt::format("Could not point the export at the new folder ({}). Nothing was exported \u2014 the "
                                  "dialog's own folder may be one of your project folders.",
                                  *why));
    readBack.push_back("destination: " + destination.filename().string());

    if (auto why = setAndReadBack(*dialog, boxes, spec, variants, readBack)) return refuse(std::move(*why));

    if (DriveStop::isPressed()) return refuse(std::string(DriveStop::message));
    auto pressed = AXSafe::perform(*exportButton, "AXPress", LogicDialog::closingPressTimeoutSeconds);
    if (pressed != AXError::success && pressed != AXError::cannotComplete) {
        platform::clock().sleep(platform::Seconds(secondPressSeconds));
        if (auto again = LogicDialog::find("Export", "AXButton", *dialog)) exportButton = again;
        pressed = AXSafe::perform(*exportButton, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        if (pressed != AXError::success && pressed != AXError::cannotComplete)
            return refuse(fmt::format("Logic did not accept the Export button ({}).", AXSafe::errorName(pressed)));
    }

    auto wait = waitForStems(destination, *dialog, pid, expectedNames, undoBefore.has_value());
    for (auto& line : wait.lines) readBack.push_back(std::move(line));
    if (!wait.finished) {
        std::string first;
        if (wait.sentence)
            first = *wait.sentence == DriveStop::message ? *wait.sentence : *wait.sentence + ".";
        else
            first = fmt::format("The export did not finish within {} minutes.", static_cast<long long>(timeout / 60));
        StemExportResult result;
        result.folder = destination;
        result.failure = fmt::format("{} Files so far are in {}.", first, destination.filename().string());
        result.settingsReadBack = std::move(readBack);
        result.elapsedSeconds = secondsSince(start);
        return result;
    }

    std::vector<std::string> names = trackNames, expected = expectedNames, folders = folderNames;
    if (groups) {
        const auto moved = StemRequest::setAsideOthers(destination, *groups, spec, StemRequest::groupsAsideFolder);
        if (!moved.empty())
            readBack.push_back(fmt::format("moved {} track file(s) inside the groups to \"{}\"", moved.size(),
                                           StemRequest::groupsAsideFolder));
        expected = keptInOrder(expectedNames, *groups);
        names = *groups;
        folders.clear();
    } else if (chosen) {
        const auto moved = StemRequest::setAsideOthers(destination, *chosen, spec, StemRequest::unchosenAsideFolder);
        std::string line = fmt::format("every track exported and the {} chosen kept", chosen->size());
        if (!moved.empty())
            line += fmt::format("; the other {} file(s) moved to \"{}\"", moved.size(), StemRequest::unchosenAsideFolder);
        readBack.push_back(std::move(line));
        expected = keptInOrder(expectedNames, *chosen);
        names = *chosen;
        folders.clear();
    } else if (spec.separateFolderMixes && !folderNames.empty()) {
        std::set<std::string> expectedKeys;
        for (const auto& name : expectedNames) expectedKeys.insert(Text::lowercased(name));
        std::vector<std::string> clashing;
        folders.clear();
        for (const auto& name : folderNames) {
            const auto key = Text::lowercased(name);
            if (expectedKeys.contains(key)) {
                if (std::ranges::find(clashing, key) == clashing.end()) clashing.push_back(key);
            } else {
                folders.push_back(name);
            }
        }
        const auto moved = moveFolderMixes(destination, spec, folders);
        if (!moved.empty()) {
            std::string joined;
            for (const auto& name : moved) joined += (joined.empty() ? "" : ", ") + name;
            readBack.push_back(fmt::format("moved folder-stack mixes to \"{}\": {}", folderMixesFolder, joined));
        }
        if (!clashing.empty())
            readBack.push_back(fmt::format("a folder and a track share the name {}: Logic writes one file for both. "
                                           "Rename one of them and export again to get both.",
                                           quotedList(clashing)));
    }

    std::vector<std::string> blanks;
    if (spec.skipBlankStems) {
        blanks = moveBlankStems(destination, spec);
        for (auto& line : blankStemNotes(blanks)) readBack.push_back(std::move(line));
    }

    const auto projectRate = projectSampleRate(*document.url);
    const auto rates = convertRates(destination, spec);
    if (rates.note) readBack.push_back(*rates.note);
    for (const auto& problem : rates.problems) readBack.push_back("not converted \u2014 " + problem);

    auto verification = StemVerifier::verify(
        {destination, spec, projectRate, names, expected, folders, blanks});
    if (rates.check) verification.checks.push_back(*rates.check);

    const auto undoAfter = LogicMenu::undoTitle(pid);
    if (undoBefore == undoAfter)
        readBack.push_back("undo history unchanged");
    else
        readBack.push_back(fmt::format("Logic's undo history read \"{}\" before and \"{}\" after",
                                       undoBefore.value_or("?"), undoAfter.value_or("?")));

    StemExportResult result;
    result.folder = destination;
    result.files = std::move(verification.files);
    result.checks = std::move(verification.checks);
    result.settingsReadBack = std::move(readBack);
    result.elapsedSeconds = secondsSince(start);
    result.reportURL = writeReadMe(result, spec, projectName, "Logic");
    return result;
}

}  // namespace tavrel

namespace tavrel::LogicStemExport {

// The tidy's stems go through the real File › Export unless a test installs
// a scripted exporter.
Exporter logicExporter() {
    return [](const StemExporter& exporter, const Request& request) {
        return exporter.exportStems(request.pid, request.parent, request.allTracks, request.tracksWithRegions,
                                    request.stackTracks, request.menuTitles);
    };
}

}  // namespace tavrel::LogicStemExport
