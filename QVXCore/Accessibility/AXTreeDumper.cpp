#include "QVXCore/Accessibility/AXTreeDumper.h"
#include "QVXCore/Accessibility/ProbeRecords.h"

#include "QVXCore/Accessibility/AXBudget.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Diagnostics/Redactor.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

void countRoles(const AXNode& node, std::map<std::string, int>& histogram) {
    ++histogram[node.role.value_or("(nil)")];
    for (const auto& child : node.children) countRoles(child, histogram);
}

}  // namespace

void to_json(Json::Value& json, const AXNode& node) {
    json = Json::Value::object();
    json["path"] = node.path;
    Json::setOptional(json, "role", node.role);
    Json::setOptional(json, "subrole", node.subrole);
    Json::setOptional(json, "identifier", node.identifier);
    Json::setOptional(json, "roleDescription", node.roleDescription);
    Json::setOptional(json, "description", node.desc);
    Json::setOptional(json, "title", node.title);
    Json::setOptional(json, "value", node.value);
    Json::setOptional(json, "valueType", node.valueType);
    Json::setOptional(json, "frame", node.frame);
    Json::setOptional(json, "selected", node.selected);
    Json::setOptional(json, "enabled", node.enabled);
    Json::setOptional(json, "focused", node.focused);
    json["actions"] = node.actions;
    json["attributeNames"] = node.attributeNames;
    json["childCount"] = node.childCount;
    json["children"] = node.children;
    json["truncated"] = node.truncated;
}

void from_json(const Json::Value& json, AXNode& node) {
    json.at("path").get_to(node.path);
    Json::readOptional(json, "role", node.role);
    Json::readOptional(json, "subrole", node.subrole);
    Json::readOptional(json, "identifier", node.identifier);
    Json::readOptional(json, "roleDescription", node.roleDescription);
    Json::readOptional(json, "description", node.desc);
    Json::readOptional(json, "title", node.title);
    Json::readOptional(json, "value", node.value);
    Json::readOptional(json, "valueType", node.valueType);
    Json::readOptional(json, "frame", node.frame);
    Json::readOptional(json, "selected", node.selected);
    Json::readOptional(json, "enabled", node.enabled);
    Json::readOptional(json, "focused", node.focused);
    json.at("actions").get_to(node.actions);
    json.at("attributeNames").get_to(node.attributeNames);
    StrictDecode::required(json, "childCount", node.childCount);
    json.at("children").get_to(node.children);
    json.at("truncated").get_to(node.truncated);
}

std::map<std::string, int> AXTreeDumpResult::roleHistogram() const {
    std::map<std::string, int> histogram;
    if (root) countRoles(*root, histogram);
    return histogram;
}

void to_json(Json::Value& json, const AXTreeDumpResult& result) {
    json = Json::Value::object();
    Json::setOptional(json, "root", result.root);
    json["nodesVisited"] = result.nodesVisited;
    json["maxDepthReached"] = result.maxDepthReached;
    json["stoppedByTimeBudget"] = result.stoppedByTimeBudget;
    json["stoppedByNodeBudget"] = result.stoppedByNodeBudget;
    json["elapsedSeconds"] = result.elapsedSeconds;
    Json::setOptional(json, "error", result.error);
}

void from_json(const Json::Value& json, AXTreeDumpResult& result) {
    Json::readOptional(json, "root", result.root);
    StrictDecode::required(json, "nodesVisited", result.nodesVisited);
    StrictDecode::required(json, "maxDepthReached", result.maxDepthReached);
    json.at("stoppedByTimeBudget").get_to(result.stoppedByTimeBudget);
    json.at("stoppedByNodeBudget").get_to(result.stoppedByNodeBudget);
    json.at("elapsedSeconds").get_to(result.elapsedSeconds);
    Json::readOptional(json, "error", result.error);
}

namespace AXTreeDumper {

namespace {

using platform::AXElement;

class Walk {
public:
    Walk(const Redactor& redactor, const Options& options, AXBudget& budget)
        : redactor_(redactor), options_(options), budget_(budget) {}

    int maxDepthReached = 0;

    std::optional<AXNode> node(const AXElement& element, int depth, const std::string& path) {
        if (!budget_.take()) return std::nullopt;
        maxDepthReached = std::max(maxDepthReached, depth);

        AXNode node;
        node.path = path;
        node.role = AXSafe::string(element, "AXRole");
        node.subrole = AXSafe::string(element, "AXSubrole");
        node.identifier = AXSafe::string(element, "AXIdentifier");
        node.roleDescription = AXSafe::string(element, "AXRoleDescription");
        node.desc = redactor_.redactLabel(AXSafe::string(element, "AXDescription"));
        node.title = redactor_.redactLabel(AXSafe::string(element, "AXTitle"));
        if (auto value = AXSafe::valueDescription(element, "AXValue")) {
            node.valueType = value->type;
            node.value = value->type == "string" ? redactText(value->text) : value->text;
        }
        if (auto rect = AXSafe::frame(element)) {
            std::vector<double> frame{rect->origin.x, rect->origin.y, rect->size.width, rect->size.height};
            // A non-finite number would make the whole report unencodable.
            if (std::all_of(frame.begin(), frame.end(), [](double v) { return std::isfinite(v); })) {
                node.frame = std::move(frame);
            }
        }
        node.selected = AXSafe::boolean(element, "AXSelected");
        node.enabled = AXSafe::boolean(element, "AXEnabled");
        node.focused = AXSafe::boolean(element, "AXFocused");
        node.actions = AXSafe::actionNames(element);
        if (options_.includeAttributeNames) node.attributeNames = AXSafe::attributeNames(element);

        const auto children = AXSafe::children(element);
        node.childCount = static_cast<int>(children.size());
        if (children.empty()) return node;
        if (depth >= options_.maxDepth) {
            node.truncated = true;
            return node;
        }
        const std::size_t limit = std::min(children.size(), static_cast<std::size_t>(std::max(0, options_.maxChildrenPerNode)));
        node.truncated = limit < children.size();
        for (std::size_t i = 0; i < limit; ++i) {
            auto child = this->node(children[i], depth + 1, path + "/" + std::to_string(i));
            if (!child) {
                node.truncated = true;
                break;
            }
            node.children.push_back(std::move(*child));
        }
        return node;
    }

private:
    // A value that is a file path or URL names the user's files: it becomes a
    // path token; any other text is a label.
    std::optional<std::string> redactText(const std::optional<std::string>& text) const {
        if (!text || text->empty()) return text;
        if (text->starts_with('/') || text->starts_with("file://")) return redactor_.redactPath(*text);
        return redactor_.redactLabel(text);
    }

    const Redactor& redactor_;
    const Options& options_;
    AXBudget& budget_;
};

}  // namespace

AXTreeDumpResult dump(int32_t pid, const Redactor& redactor, const Options& options) {
    auto& clock = platform::clock();
    const auto start = clock.monotonicNow();
    auto elapsed = [&] { return platform::Seconds(clock.monotonicNow() - start).count(); };

    AXTreeDumpResult result;
    const auto application = AXSafe::application(pid);
    const auto window = AXSafe::mainWindow(application);
    if (!window) {
        result.error = noMainWindowError;
        result.elapsedSeconds = elapsed();
        return result;
    }

    auto budget = AXBudget::fromNow(platform::Seconds(options.budgetSeconds), options.maxNodes);
    Walk walk(redactor, options, budget);
    result.root = walk.node(*window, 0, "0");
    result.nodesVisited = budget.visited;
    result.maxDepthReached = walk.maxDepthReached;
    result.stoppedByTimeBudget = budget.exhaustedByTime;
    result.stoppedByNodeBudget = budget.exhaustedByCount;
    result.elapsedSeconds = elapsed();
    return result;
}

}  // namespace AXTreeDumper
}  // namespace tavrel
