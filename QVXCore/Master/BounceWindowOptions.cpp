// The Bounce window's helpers: its menu path, the Undo title, the format
// boxes, the pop-ups and their setters, and the renaming of files Logic wrote
// under another name.

#include "QVXCore/Master/MasterBouncer.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace tavrel {

namespace {

namespace fs = std::filesystem;
using platform::AXElement;

constexpr double undoLimitSeconds = 3.0;
constexpr double undoPollSeconds = 0.3;
constexpr double popupsSettleSeconds = 0.3;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

std::string lower(std::string_view text) { return Text::lowercased(text); }

// The first number of a title, in kHz when written in Hz.
std::optional<double> firstNumber(std::string_view title) {
    static const Text::Regex number("[0-9]+(\\.[0-9]+)?");
    const auto match = number.search(title);
    if (!match || !match->groups[0]) return std::nullopt;
    const std::string& text = *match->groups[0];
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value >= 1000 ? value / 1000 : value;
}

MasterBouncer::FileStamp stampOf(const fs::path& entry) {
    std::error_code error;
    MasterBouncer::FileStamp stamp;
    stamp.size = fs::is_regular_file(entry, error) ? fs::file_size(entry, error) : 0;
    if (error) stamp.size = 0;
    stamp.modified = fs::last_write_time(entry, error);
    return stamp;
}

// The common steps of the setters: find the pop-up, the first item the rule
// takes, choose it and read it back.
template <class Rule>
std::optional<std::string> choose(std::string_view key, std::string_view label, const MasterBouncer::PopupMap& map,
                                  Rule rule) {
    const auto it = map.find(std::string(key));
    if (it == map.end()) return fmt::format("Could not find the {} setting.", label);
    const auto item = std::ranges::find_if(it->second.items, rule);
    if (item == it->second.items.end()) return fmt::format("{}: no option matches.", label);
    if (LogicDialog::choosePopUpItem(it->second.element, *item)) return std::nullopt;
    return fmt::format("{} would not stay {}.", label, *item);
}

std::string quotedList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + texts[i] + "\"";
    }
    return out + "]";
}

}  // namespace

const std::set<std::string>& MasterBouncer::audioExtensions() {
    static const std::set<std::string> extensions{"wav", "aif", "aiff", "caf", "mp3", "m4a"};
    return extensions;
}

std::vector<std::string> MasterBouncer::bounceMenuPath() {
    static const std::vector<std::vector<std::string>> known{{"File", "Bounce", "Project or Section"},
                                                             {"File", "Bounce", "Project or Section\u2026"}};
    const auto names = DAWNamesStore::load();
    if (names.logic && names.logic->bounceProject)
        for (const auto& path : known)
            if (*names.logic->bounceProject == path) return path;
    return known.front();
}

std::optional<std::string> MasterBouncer::undoMenuTitle(int32_t pid) {
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(undoLimitSeconds));
    while (true) {
        std::optional<std::string> title;
        if (const auto edit = LogicMenu::find({"Edit"}, pid)) {
            const auto items = LogicMenu::children(*edit);
            if (!items.empty()) title = AXSafe::string(items.front(), "AXTitle");
        }
        // Logic names the newest step a moment after it; the bare "Undo" may
        // be on its way to a name.
        if (title && Text::trimmed(*title) != "Undo") return title;
        if (platform::clock().monotonicNow() >= deadline) return title;
        pause(undoPollSeconds);
    }
}

std::optional<MasterSpec::Format> MasterBouncer::formatForLabel(std::string_view label) {
    const std::string folded = lower(Text::trimmed(label));
    if (folded == "uncompressed") return MasterSpec::Format::pcm;
    for (const auto format : MasterSpec::Format::allCases())
        if (folded.starts_with(lower(format.rawValue()))) return format;
    return std::nullopt;
}

MasterBouncer::FormatBoxes MasterBouncer::formatCheckboxes(const std::vector<CollectedControl>& controls) {
    FormatBoxes boxes;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& control = controls[i].control;
        if (control.role != "AXCheckBox") continue;
        const auto& label = control.title ? control.title : control.desc;
        if (label)
            if (const auto format = formatForLabel(*label)) {
                boxes.insert_or_assign(*format, controls[i].element);
                continue;
            }
        for (std::size_t j = i + 1; j <= i + 2 && j < controls.size(); ++j) {
            if (controls[j].control.role != "AXStaticText") continue;
            if (controls[j].control.value)
                if (const auto format = formatForLabel(*controls[j].control.value); format && !boxes.contains(*format))
                    boxes.emplace(*format, controls[i].element);
            break;
        }
    }
    return boxes;
}

std::optional<std::string> MasterBouncer::classifyPopup(const std::vector<std::string>& titles) {
    std::vector<std::string> lowered;
    for (const auto& title : titles) lowered.push_back(lower(title));
    std::string joined;
    for (std::size_t i = 0; i < lowered.size(); ++i) joined += (i ? "|" : "") + lowered[i];
    auto some = [&](auto test) { return std::ranges::any_of(lowered, test); };
    auto exactly = [](std::string_view want) { return [want](const std::string& t) { return t == want; }; };
    auto begins = [](std::string_view want) { return [want](const std::string& t) { return t.starts_with(want); }; };

    if (joined.contains("overload protection only")) return "normalize";
    if (some(exactly("offline")) && some(exactly("realtime"))) return "mode";
    if (some(begins("aiff")) && some(begins("wav"))) return "fileType";
    if (joined.contains("pow-r")) return "dither";
    if (some(begins("interleaved")) && some(begins("split"))) return "channels";
    const auto sixteen =
        std::ranges::find_if(lowered, [](const std::string& t) { return t.contains("16") && t.contains("bit"); });
    if (sixteen != lowered.end() && some([](const std::string& t) { return t.contains("24"); })) return "resolution";
    auto numberIs = [](double want) {
        return [want](const std::string& t) {
            const auto n = firstNumber(t);
            return n && *n == want;
        };
    };
    if (some(numberIs(44.1)) && some(numberIs(48))) return "sampleRate";
    return std::nullopt;
}

MasterBouncer::PopupMap MasterBouncer::popups(const AXElement& window, std::vector<std::string>& inventory) {
    pause(popupsSettleSeconds);
    PopupMap map;
    for (const auto& [element, control] : LogicDialog::controls(window)) {
        if (control.role != "AXPopUpButton" || control.enabled == false || control.title == "Where:") continue;
        auto items = LogicDialog::popUpItems(element);
        std::string joined;
        for (std::size_t i = 0; i < items.size(); ++i) joined += (i ? " | " : "") + items[i];
        inventory.push_back(fmt::format("pop-up {}: {}", control.value.value_or("?"), joined));
        if (const auto key = classifyPopup(items)) map.insert_or_assign(*key, PopupEntry{element, std::move(items)});
    }
    return map;
}

std::optional<std::string> MasterBouncer::setNormalize(std::string_view key, std::string_view label,
                                                       const PopupMap& map, const MasterSpec& spec) {
    const std::string want = spec.normalize == DeliverySpec::Normalize::off                      ? "Off"
                             : spec.normalize == DeliverySpec::Normalize::overloadProtectionOnly ? "Overload Protection Only"
                                                                                                 : "On";
    return choose(key, label, map, [&](const std::string& t) { return t == want; });
}

std::optional<std::string> MasterBouncer::setMode(std::string_view key, std::string_view label, const PopupMap& map,
                                                  const MasterSpec& spec) {
    const std::string want(spec.mode.rawValue());
    return choose(key, label, map, [&](const std::string& t) { return t == want; });
}

std::optional<std::string> MasterBouncer::setFileFormat(std::string_view key, std::string_view label,
                                                        const PopupMap& map, const MasterSpec& spec) {
    const std::string want = spec.fileType == DeliverySpec::FileType::wave   ? "wav"
                             : spec.fileType == DeliverySpec::FileType::aiff ? "aif"
                                                                            : "caf";
    return choose(key, label, map, [&](const std::string& t) { return lower(t).starts_with(want); });
}

std::optional<std::string> MasterBouncer::setResolution(std::string_view key, std::string_view label,
                                                        const PopupMap& map, const MasterSpec& spec) {
    const std::string want = spec.bitDepth == DeliverySpec::BitDepth::b16   ? "16"
                             : spec.bitDepth == DeliverySpec::BitDepth::b24 ? "24"
                                                                            : "32";
    return choose(key, label, map, [&](const std::string& t) { return t.contains(want); });
}

std::optional<std::string> MasterBouncer::setSampleRate(std::string_view key, std::string_view label,
                                                        const PopupMap& map, const MasterSpec& spec) {
    const double want = spec.sampleRate.rawValue() / 1000.0;
    return choose(key, label, map, [&](const std::string& t) {
        const auto n = firstNumber(t);
        return n && *n == want;
    });
}

std::optional<std::string> MasterBouncer::setFileType(std::string_view key, std::string_view label,
                                                      const PopupMap& map, const MasterSpec& spec) {
    const std::string want = spec.splitChannels ? "split" : "interleaved";
    return choose(key, label, map, [&](const std::string& t) { return lower(t).starts_with(want); });
}

std::optional<std::string> MasterBouncer::setDither(std::string_view key, std::string_view label, const PopupMap& map,
                                                    MasterSpec::Dither dither) {
    const std::string want(dither.rawValue());
    return choose(key, label, map, [&](const std::string& t) { return t.starts_with(want); });
}

std::optional<std::string> MasterBouncer::setDestination(MasterSpec::Format format, bool on,
                                                         const FormatBoxes& boxes) {
    const auto it = boxes.find(format);
    if (it == boxes.end()) return std::nullopt;
    if (DialogControl::setCheckbox(it->second, on)) return std::nullopt;
    return fmt::format("The {} destination would not stay {}.", format.rawValue(), on ? "on" : "off");
}

std::vector<fs::path> MasterBouncer::newAudioFiles(const std::vector<fs::path>& entries,
                                                   const std::set<std::string>& namesBefore) {
    std::vector<fs::path> found;
    for (const auto& entry : entries)
        if (!namesBefore.contains(entry.filename().string()) && audioExtensions().contains(extensionOf(entry)))
            found.push_back(entry);
    return found;
}

std::vector<fs::path> MasterBouncer::otherNamedFiles(const std::vector<fs::path>& entries, std::string_view name) {
    std::vector<fs::path> found;
    for (const auto& entry : entries)
        if (!entry.stem().string().starts_with(name)) found.push_back(entry);
    return found;
}

std::vector<std::string> MasterBouncer::renameToTypedName(const std::string& name, const fs::path& folder,
                                                          const std::set<std::string>& namesBefore,
                                                          const MasterSpec& spec) {
    std::vector<std::string> lines;
    for (const auto& file : otherNamedFiles(newAudioFiles(folderEntries(folder), namesBefore), name)) {
        const std::string base = file.stem().string();
        std::string suffix;
        if (spec.splitChannels)
            if (const auto dot = base.rfind('.'); dot != std::string::npos && base.size() - dot <= 4)
                suffix = base.substr(dot);
        const fs::path target = folder / (name + suffix + file.extension().string());
        const std::string fileName = file.filename().string();
        const std::string refused =
            fmt::format("Logic named the file {}, not {}; it could not be renamed", fileName, name);
        std::error_code error;
        if (fs::exists(target, error) || error) {
            lines.push_back(refused);
            continue;
        }
        // Never over a file that appeared meanwhile.
        if (!Files::moveNoReplace(file, target)) {
            lines.push_back(refused);
            continue;
        }
        lines.push_back(fmt::format("Logic named the file {} \u2014 the name typed into its save panel was not taken "
                                    "\u2014 renamed to {}",
                                    fileName, target.filename().string()));
    }
    return lines;
}

MasterBouncer::FolderStamps MasterBouncer::stampsOf(const fs::path& folder) {
    FolderStamps stamps;
    for (const auto& entry : folderEntries(folder)) stamps.emplace(entry.filename().string(), stampOf(entry));
    return stamps;
}

bool MasterBouncer::newOrChanged(const fs::path& entry, const FolderStamps& before) {
    const auto it = before.find(entry.filename().string());
    if (it == before.end()) return true;
    return stampOf(entry) != it->second;
}

std::vector<fs::path> MasterBouncer::folderEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    return entries;
}

std::string MasterBouncer::extensionOf(const fs::path& file) {
    auto ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return lower(ext);
}

std::optional<MasterSpec::Format> MasterBouncer::formatOf(const fs::path& file) {
    const auto ext = extensionOf(file);
    for (const auto format : MasterSpec::Format::allCases())
        if (format.extensions().contains(ext)) return format;
    return std::nullopt;
}

std::vector<MasterFile> MasterBouncer::collectFiles(const std::string& name, const fs::path& folder,
                                                    const std::set<MasterSpec::Format>& formats,
                                                    const FolderStamps& before) {
    auto entries = folderEntries(folder);
    std::ranges::sort(entries, [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    std::vector<MasterFile> files;
    for (const auto& entry : entries) {
        if (!entry.stem().string().starts_with(name) || entry.filename().string().starts_with(".")) continue;
        if (!newOrChanged(entry, before)) continue;
        const auto format = formatOf(entry);
        if (!format || !formats.contains(*format)) continue;
        if (auto file = MasterFile::read(entry, *format)) files.push_back(std::move(*file));
    }
    return files;
}

std::string MasterBouncer::windowLine(const AXElement& window) {
    const auto seen = DAWQuestionReader::read(window);
    std::string line = AXSafe::string(window, "AXSubrole").value_or("?");
    line += " \"" + Text::prefixCharacters(seen.title, 40) + "\"";
    std::vector<std::string> buttons;
    for (const auto& button : seen.buttons) buttons.push_back(button.title);
    if (!buttons.empty() && buttons.size() <= 8) line += " buttons " + quotedList(buttons);
    if (!seen.texts.empty() && buttons.size() <= 8) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < seen.texts.size() && i < 2; ++i)
            texts.push_back(Text::prefixCharacters(seen.texts[i], 80));
        line += " \u2014 " + quotedList(texts);
    }
    return line;
}

}  // namespace tavrel
