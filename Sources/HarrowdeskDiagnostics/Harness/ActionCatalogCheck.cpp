#include "Sources/HarrowdeskDiagnostics/Harness/ActionCatalogCheck.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Harness/SharedHelpers.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tavrel::app::ActionCatalogCheck {

namespace {

std::string listText(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += ", ";
        text += "\"" + items[i] + "\"";
    }
    return text + "]";
}

// Every value held two or more times, once each, sorted.
std::vector<std::string> repeated(const std::vector<std::string>& values) {
    std::map<std::string, int> counts;
    for (const auto& value : values) ++counts[value];
    std::vector<std::string> twice;
    for (const auto& [value, count] : counts)
        if (count > 1) twice.push_back(value);
    return twice;
}

}  // namespace

bool acceptsId(const std::string& id) {
    // The whole id must match: a trailing line break is no way round it.
    static const Text::Regex rule("^[a-z][a-z0-9_]{0,48}$");
    return rule.fullMatch(id);
}

Report check(const std::vector<const AppAction*>& actions) {
    std::vector<std::string> ids, refused, withoutKey;
    for (const AppAction* action : actions) {
        ids.push_back(action->id);
        if (!acceptsId(action->id)) refused.push_back(action->id);
        if (!action->key && !AppAction::isPageJump(action->id)) withoutKey.push_back(action->id);
    }
    const auto labels = Harness::keyCommandLabels(actions);
    const auto idsTwice = repeated(ids);
    const auto keysTwice = repeated(labels);

    Report report;
    report.lines = {
        "actions: " + std::to_string(actions.size()) + ", with a key command: " + std::to_string(labels.size()),
        "ids the server would refuse: " + listText(refused),
        "ids twice: " + listText(idsTwice),
        "key commands twice: " + listText(keysTwice),
        "without a key command: " + listText(withoutKey),
    };
    const bool problems = !refused.empty() || !idsTwice.empty() || !keysTwice.empty() || !withoutKey.empty();
    report.status = problems ? 1 : 0;
    return report;
}

int run() {
    const Report report = check(AppAction::offered());
    for (const auto& line : report.lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return report.status;
}

}  // namespace tavrel::app::ActionCatalogCheck
