// The labels Logic's export and Bounce windows show, read by meaning: one
// control a line, its first byte the role (c check box, t static text,
// p pop-up, anything else a button), then title, description and value
// separated by tabs. Matching never takes a control twice nor one of another
// role, every meaning is found or reported missing once, and every pop-up
// classification is one of the known keys.

#include "FuzzCheck.h"
#include "QVXCore/Master/MasterBouncer.h"
#include "QVXCore/StemExport/DialogMatch.h"

#include <set>
#include <string>
#include <vector>

namespace {

using tavrel::fuzz::check;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    std::vector<DialogControl> controls;
    std::vector<std::string> items;
    for (const auto line : split(fuzz::text(data, size), '\n')) {
        if (line.empty() || controls.size() > 64) continue;
        DialogControl control;
        control.role = line[0] == 'c' ? "AXCheckBox" : line[0] == 't' ? "AXStaticText" : line[0] == 'p' ? "AXPopUpButton" : "AXButton";
        const auto fields = split(line.substr(1), '\t');
        if (!fields[0].empty()) control.title = std::string(fields[0]);
        if (fields.size() > 1 && !fields[1].empty()) control.desc = std::string(fields[1]);
        if (fields.size() > 2) control.value = std::string(fields[2]);
        items.emplace_back(line.substr(1));
        controls.push_back(std::move(control));
    }
    const auto plain = DialogMatch::plainVariants;

    const auto found = DialogMatch::match(LogicExportDialog::meanings(), "AXCheckBox", controls, plain);
    std::set<int> taken;
    for (const auto& [name, index] : found.indices) {
        check(index >= 0 && static_cast<std::size_t>(index) < controls.size());
        check(controls[static_cast<std::size_t>(index)].role == "AXCheckBox");
        check(taken.insert(index).second);
    }
    check(found.indices.size() + found.missingRequired.size() + found.missingOptional.size() ==
          LogicExportDialog::meanings().size());

    taken.clear();
    for (const auto& [index, label] : LogicBounceSideEffects::find(controls, plain)) {
        check(index >= 0 && static_cast<std::size_t>(index) < controls.size());
        check(controls[static_cast<std::size_t>(index)].role == "AXCheckBox");
        check(taken.insert(index).second);
    }

    static const std::set<std::string> popUpKeys{"normalize", "mode", "fileType", "dither",
                                                 "channels",  "resolution", "sampleRate"};
    if (const auto key = MasterBouncer::classifyPopup(items)) check(popUpKeys.contains(*key));
    static const std::set<std::string> exportKinds{"range", "type", "depth", "normalize"};
    if (const auto kind = LogicExportDialog::popUpKind(items, plain)) check(exportKinds.contains(*kind));
    for (const auto& item : items) {
        (void)MasterBouncer::formatForLabel(item);
        // One trailing "..." is dropped per fold, so folding twice may differ.
        (void)DialogMatch::fold(item);
    }
    return 0;
}
