#include "QVXCore/ProTools/ProToolsQuestion.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>

namespace tavrel::ProToolsQuestion {

namespace {

constexpr std::string_view dashboardTitle = "Dashboard";

const Text::Regex& mainWindowPattern() {
    static const Text::Regex pattern(R"(^Pro Tools( [A-Za-z]+)? \d{4}\.\d+(\.\d+)*$)");
    return pattern;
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
    std::string line = fmt::format("{}", fmt::join(words, " \u2014 "));
    if (!line.empty()) return line;
    return fmt::format("a dialog with no words ({})", fmt::join(window.buttons, ", "));
}

std::optional<std::string> firstDialog(const std::vector<Window>& windows) {
    for (const Window& window : windows) {
        if (!window.isDialog || window.title == dashboardTitle || matchesMainWindowTitle(window.title)) continue;
        return describe(window);
    }
    return std::nullopt;
}

}  // namespace tavrel::ProToolsQuestion
