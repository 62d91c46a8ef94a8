#include "QVXCore/Logic/LogicDocument.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Support/FileURL.h"

#include <string_view>

namespace tavrel {

using platform::AXElement;

bool LogicDocumentState::isUntitled() const {
    return !url && title && title->starts_with("Untitled");
}

std::optional<std::string> LogicDocumentState::name() const {
    if (!url) return std::nullopt;
    auto stem = url->stem().string();
    if (stem.empty()) return std::nullopt;
    return stem;
}

namespace LogicDocument {

namespace {

// An absolute path with "." and ".." resolved and no trailing separator.
std::optional<std::filesystem::path> standardised(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
    auto normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return std::filesystem::path(normal);
}

// The path of a "file:" URL on this machine; none for any other URL.
std::optional<std::filesystem::path> fileURLPath(std::string_view text) {
    const auto decoded = FileURL::path(text);
    if (!decoded) return std::nullopt;
    return standardised(decoded->string());
}

bool looksLikeURL(std::string_view text) {
    // scheme ":" with the scheme's characters of RFC 3986.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(letter || (i > 0 && other))) return false;
    }
    return true;
}

std::optional<std::string> documentText(const AXElement& window) {
    auto value = AXSafe::attribute(window, "AXDocument");
    if (!value) return std::nullopt;
    if (auto* text = value->as<std::string>(); text && !text->empty()) return *text;
    if (auto* url = value->as<platform::AXURL>(); url && !url->text.empty()) return url->text;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> fileFromDocumentText(const std::string& text) {
    if (looksLikeURL(text)) return fileURLPath(text);
    if (text.starts_with("/")) return standardised(text);
    return std::nullopt;
}

LogicDocumentState stateOfWindow(const AXElement& window) {
    LogicDocumentState state;
    if (auto text = documentText(window)) state.url = fileFromDocumentText(*text);
    if (auto button = AXSafe::attribute(window, "AXCloseButton")) {
        if (auto* element = button->as<AXElement>(); element && *element)
            state.edited = AXSafe::boolean(*element, "AXEdited");
    }
    state.title = AXSafe::string(window, "AXTitle");
    return state;
}

std::optional<AXElement> mainWindow(int32_t pid) { return AXSafe::mainWindow(AXSafe::application(pid)); }

LogicDocumentState state(int32_t pid) {
    auto window = mainWindow(pid);
    if (!window) return {};
    return stateOfWindow(*window);
}

std::vector<LogicDocumentState> states(int32_t pid) {
    std::vector<LogicDocumentState> result;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        auto state = stateOfWindow(window);
        if (state.url) result.push_back(std::move(state));
    }
    return result;
}

}  // namespace LogicDocument

}  // namespace tavrel
