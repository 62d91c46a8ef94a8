// Radio buttons, greyed controls and the Bounce Regions in Place sheet.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include <algorithm>

namespace tavrel::platform {

using simlogic::DialogRecord;
using simlogic::Host;
using Lock = Host::Lock;

namespace simlogic {

bool Host::takePress(int dialogId, const MemoryAXNode& control, const std::string& title) {
    if (control.getAs<bool>("AXEnabled") == false) return false;
    auto* dialog = findDialog(dialogId);
    if (!dialog) return false;
    dialog->presses.push_back(title);
    return !dialog->stuck.contains(title);
}

MemoryAXNode::Ptr Host::addRadioButton(DialogRecord& dialog, std::string title, std::string group, bool selected) {
    auto node = MemoryAXNode::make("AXRadioButton");
    node->set("AXTitle", translatedTitle(title, language)).set("AXValue", selected ? 1 : 0).set("AXEnabled", true);
    dialog.radioGroups[group].push_back(node);
    std::weak_ptr<MemoryAXNode> weakNode = node;
    std::weak_ptr<Host> weak = weak_from_this();
    node->onAction("AXPress", [weak, weakNode, id = dialog.id, title, group]() -> AXError {
        auto host = weak.lock();
        auto radio = weakNode.lock();
        if (!host || !radio) return AXError::invalidUIElement;
        Lock lock(host->mutex);
        if (!host->takePress(id, *radio, title)) return AXError::success;
        if (auto* d = host->findDialog(id))
            for (const auto& member : d->radioGroups[group])
                if (auto other = member.lock()) other->set("AXValue", other == radio ? 1 : 0);
        return AXError::success;
    });
    return place(dialog, node, 120);
}

}  // namespace simlogic

SimulatedDialog SimulatedLogic::showBounceRegionsSheet(BounceRegionsSheet spec) {
    auto sheet = showDialog({.kind = DialogSpec::Kind::sheet, .title = "Bounce Regions in Place"});
    auto has = [&](const std::string& title) {
        return std::find(spec.leftOut.begin(), spec.leftOut.end(), title) == spec.leftOut.end();
    };
    auto shape = [&](const MemoryAXNode::Ptr& node, const std::string& title) {
        if (std::find(spec.greyed.begin(), spec.greyed.end(), title) != spec.greyed.end())
            sheet.setEnabled(node, false);
        if (std::find(spec.stuck.begin(), spec.stuck.end(), title) != spec.stuck.end()) sheet.setStuck(title);
    };
    auto radios = [&](const std::string& group, const std::vector<std::string>& titles, const std::string& selected) {
        for (const auto& title : titles)
            if (has(title)) shape(sheet.addRadioButton(title, group, title == selected), title);
    };
    // A pop-up is named "files" or "normalize" in the spec; its presses are
    // noted under its first item.
    auto popUp = [&](const std::string& name, std::vector<std::string> items, const std::string& selected) {
        if (!has(name)) return;
        const std::string first = items.empty() ? std::string() : items.front();
        auto node = sheet.addPopUp(std::move(items), selected);
        if (std::find(spec.greyed.begin(), spec.greyed.end(), name) != spec.greyed.end()) sheet.setEnabled(node, false);
        if (std::find(spec.stuck.begin(), spec.stuck.end(), name) != spec.stuck.end()) sheet.setStuck(first);
    };

    sheet.addText("Destination:");
    radios("destination", {"New Track", "Selected Track"}, spec.destination);
    popUp("files", spec.fileItems.value_or(std::vector<std::string>{"One File", "One File per Track", "One File per Region"}),
          spec.files);
    sheet.addText("Source:");
    radios("source", {"Leave", "Mute", "Delete"}, spec.source);
    for (const std::string title :
         {"Include Instrument Multi-Outputs", "Bypass Effect Plug-ins", "Bounce Second Loop Pass",
          "Include Audio Tail in File", "Include Audio Tail in Region", "Include Volume/Pan Automation"}) {
        if (!has(title)) continue;
        sheet.newRow();
        const bool on = std::find(spec.ticked.begin(), spec.ticked.end(), title) != spec.ticked.end();
        shape(sheet.addCheckBox(title, on), title);
    }
    sheet.addText("Normalize:");
    popUp("normalize", spec.normalizeItems.value_or(std::vector<std::string>{"Off", "Overload Protection Only", "On"}),
          spec.normalize);
    sheet.addText("Name:");
    sheet.addTextField({.value = "Bounce", .identifier = "bounceName"});
    sheet.addButton("Cancel");
    sheet.addButton("OK");
    return sheet;
}

}  // namespace tavrel::platform
