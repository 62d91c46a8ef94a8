#pragma once

#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the update card and the settings line show for a phase, as plain
// functions, so the rules are tested without widgets.
namespace tavrel::app::UpdateText {

inline constexpr double cardWidth = 304;

// available 1, downloading 2, verifying 3, ready 4, failed 5, else 0.
int phaseKey(const UpdateModel::Phase& phase);
// The whole percentage, truncated; 0 when the total is below 1.
std::int64_t percent(std::int64_t done, std::int64_t total);
// "8.1 of 14.0 MB".
std::string sizes(std::int64_t done, std::int64_t total);
// The progress line's share: done ÷ total while downloading, none while verifying.
std::optional<double> lineFraction(const UpdateModel::Phase& phase);
// The fill of a line `width` wide: full without a fraction, clamped otherwise.
double fillWidth(std::optional<double> fraction, double width);

// The word at the right of the headline; "✓" stands for the drawn tick.
inline constexpr const char* tick = "\u2713";
std::optional<std::string> rightWord(const UpdateModel::Phase& phase, bool busy, const std::string& assistant);

struct Button {
    enum class Style { primary, outline, text };
    enum class Action { download, later, cancel, installNow, tryAgain, website };
    Button(std::string title, Style style, Action action, bool enabled = true, std::string tooltip = {})
        : title(std::move(title)), style(style), action(action), enabled(enabled), tooltip(std::move(tooltip)) {}
    std::string title;
    Style style;
    Action action;
    bool enabled = true;
    std::string tooltip;
    bool operator==(const Button&) const = default;
};
std::vector<Button> buttons(const UpdateModel::Phase& phase, bool busy, const std::string& product,
                            const std::string& assistant);
std::string dismissTooltip(const UpdateModel::Phase& phase, const std::string& product);

// The settings line.
inline constexpr const char* updatesOff = "updates off in this build";
std::string settingsStatus(const UpdateModel::Phase& phase);
// "check now" without a release, "show" with one.
std::string settingsButton(const UpdateModel::Phase& phase);

}  // namespace tavrel::app::UpdateText
