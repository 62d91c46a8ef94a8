#include "QVXCore/ProTools/ProToolsQuestion.h"

#include "QVXCore/Support/Text.h"

#include <chrono>

namespace tavrel::ProToolsQuestion {

namespace {

constexpr std::string_view dashboardTitle = "Dashboard";

const Text::Regex& mainWindowPattern() {
    static const Text::Regex pattern(R"(^Pro Tools( [A-Za-z]+)? \d{4}\.\d+(\.\d+)*$)");
    return pattern;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += separator;
        line += parts[i];
    }
    return line;
}

}  // namespace

std::optional<std::string> Watch::note(const std::optional<std::string>& text, platform::WallTime now) {
    if (!text) {
        since_.reset();
        return std::nullopt;
    }
    if (!since_ || since_->text != *text) since_ = Standing{*text, now};
    const double stood = std::chrono::duration<double>(now - since_->at).count();
    if (stood >= patience_) return *text;
    return std::nullopt;
}

bool matchesMainWindowTitle(std::string_view title) { return mainWindowPattern().search(title).has_value(); }

bool isMainWindow(std::string_view title) { return title == dashboardTitle || matchesMainWindowTitle(title); }

std::string describe(const Window& window) {
    std::vector<std::string> words;
    auto take = [&](const std::string& entry) {
        if (!entry.empty() && words.size() < 3) words.push_back(entry);
    };
    take(window.title);
    for (const std::string& text : window.texts) take(text);
    std::string line = joined(words, " \u2014 ");
    if (!line.empty()) return line;
    return "a dialog with no words (" + joined(window.buttons, ", ") + ")";
}

std::optional<std::string> firstDialog(const std::vector<Window>& windows) {
    for (const Window& window : windows) {
        if (!window.isDialog || window.title == dashboardTitle || matchesMainWindowTitle(window.title)) continue;
        return describe(window);
    }
    return std::nullopt;
}

}  // namespace tavrel::ProToolsQuestion
