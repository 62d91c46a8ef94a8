#include "QVXCore/Accessibility/AXSafe.h"

#include "Platform/Accessibility/AXSystem.h"

#include <fmt/format.h>

#include <array>

namespace tavrel::AXSafe {

using platform::AXPoint;
using platform::AXSize;

AXElement application(int32_t pid) {
    auto element = platform::accessibility().application(pid);
    element.setMessagingTimeout(applicationTimeoutSeconds);
    return element;
}

std::optional<AXValue> attribute(const AXElement& element, std::string_view name) {
    auto read = element.copyAttribute(name);
    if (!read) return std::nullopt;
    return std::move(*read);
}

AttributeRead copyAttribute(const AXElement& element, std::string_view name) {
    auto read = element.copyAttribute(name);
    if (!read) return {std::nullopt, read.error()};
    return {std::move(*read), AXError::success};
}

std::vector<std::string> attributeNames(const AXElement& element) {
    auto names = element.attributeNames();
    return names ? std::move(*names) : std::vector<std::string>{};
}

std::vector<std::string> actionNames(const AXElement& element) {
    auto names = element.actionNames();
    return names ? std::move(*names) : std::vector<std::string>{};
}

namespace {
std::vector<AXElement> elementList(const AXElement& element, std::string_view name) {
    auto value = attribute(element, name);
    if (!value) return {};
    if (auto* list = value->as<std::vector<AXElement>>()) return *list;
    return {};
}

bool isWindow(const AXElement& element) { return string(element, "AXRole") == "AXWindow"; }
}  // namespace

std::vector<AXElement> children(const AXElement& element) { return elementList(element, "AXChildren"); }

std::vector<AXElement> windows(const AXElement& application) { return elementList(application, "AXWindows"); }

std::optional<std::string> string(const AXElement& element, std::string_view name) {
    auto value = attribute(element, name);
    if (!value) return std::nullopt;
    auto* text = value->as<std::string>();
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

std::optional<bool> boolean(const AXElement& element, std::string_view name) {
    auto value = attribute(element, name);
    if (!value) return std::nullopt;
    if (auto* flag = value->as<bool>()) return *flag;
    return std::nullopt;
}

AXResult<double> number(const AXElement& element) {
    auto read = element.copyAttribute("AXValue");
    if (!read) return std::unexpected(read.error());
    if (auto* value = read->as<double>()) return *value;
    return std::unexpected(AXError::failure);
}

std::optional<ValueDescription> valueDescription(const AXElement& element, std::string_view name) {
    auto value = attribute(element, name);
    if (!value) return std::nullopt;
    return std::visit(
        [](const auto& v) -> ValueDescription {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return {"string", v};
            } else if constexpr (std::is_same_v<T, bool>) {
                return {"bool", v ? "true" : "false"};
            } else if constexpr (std::is_same_v<T, double>) {
                return {"number", fmt::format("{}", v)};
            } else if constexpr (std::is_same_v<T, AXPoint> || std::is_same_v<T, AXSize> ||
                                 std::is_same_v<T, platform::AXRect> || std::is_same_v<T, platform::AXRange>) {
                return {"axvalue", std::nullopt};
            } else if constexpr (std::is_same_v<T, std::vector<AXElement>> ||
                                 std::is_same_v<T, std::vector<std::string>>) {
                return {fmt::format("array[{}]", v.size()), std::nullopt};
            } else if constexpr (std::is_same_v<T, AXElement>) {
                return {"element", std::nullopt};
            } else {
                return {"other", std::nullopt};
            }
        },
        value->storage);
}

std::optional<AXElement> mainWindow(const AXElement& application) {
    for (const char* name : {"AXMainWindow", "AXFocusedWindow"}) {
        if (auto value = attribute(application, name)) {
            if (auto* window = value->as<AXElement>(); window && *window && isWindow(*window)) return *window;
        }
    }
    if (auto list = windows(application); !list.empty()) return list.front();
    for (const auto& child : children(application)) {
        if (isWindow(child)) return child;
    }
    return std::nullopt;
}

std::optional<AXRect> frame(const AXElement& element) {
    auto position = attribute(element, "AXPosition");
    if (!position || !position->is<AXPoint>()) return std::nullopt;
    auto size = attribute(element, "AXSize");
    if (!size || !size->is<AXSize>()) return std::nullopt;
    return AXRect{*position->as<AXPoint>(), *size->as<AXSize>()};
}

AXError perform(const AXElement& element, std::string_view action, float timeoutSeconds) {
    element.setMessagingTimeout(timeoutSeconds);
    const AXError result = element.performAction(action);
    element.setMessagingTimeout(0);
    return result;
}

std::string WriteResult::description() const {
    switch (kind_) {
        case Kind::success: return "success";
        case Kind::notSettable: return "notSettable";
        case Kind::failed: return "failed(\"" + error_ + "\")";
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const WriteResult& result) { return out << result.description(); }

WriteResult setValue(const AXElement& element, double value) {
    auto settable = element.isAttributeSettable("AXValue");
    if (!settable || !*settable) return WriteResult::notSettable();
    const AXError error = element.setAttribute("AXValue", AXValue(value));
    if (error == AXError::success) return WriteResult::success();
    return WriteResult::failed(errorName(error));
}

std::string errorName(int32_t code) {
    static constexpr std::array<const char*, 15> names{
        "failure",
        "illegalArgument",
        "invalidUIElement",
        "invalidUIElementObserver",
        "cannotComplete (app busy or not responding to AX)",
        "attributeUnsupported (the app does not expose this)",
        "actionUnsupported",
        "notificationUnsupported",
        "notImplemented (the app has no AX support for this)",
        "notificationAlreadyRegistered",
        "notificationNotRegistered",
        "apiDisabled (Accessibility not granted to THIS process)",
        "noValue",
        "parameterizedAttributeUnsupported",
        "notEnoughPrecision",
    };
    if (code == 0) return "success";
    if (code <= -25200 && code >= -25214) return names[static_cast<std::size_t>(-25200 - code)];
    return fmt::format("unknown({})", code);
}

std::string errorName(AXError error) { return errorName(static_cast<int32_t>(error)); }

}  // namespace tavrel::AXSafe
