#include "Sources/HarrowdeskDiagnostics/Harness/SharedHelpers.h"

#include "QVXCore/Accessibility/AXSafe.h"

#include <fmt/format.h>

#include <cmath>

namespace tavrel::app::Harness {

namespace {
std::string percentOf(double value) {
    // printf's text for a NaN carries its sign bit ("-nan" for 0/0 on this
    // machine); the reports want the plain word.
    if (std::isnan(value)) return "nan%";
    return fmt::format("{:.0f}%", value);
}
}  // namespace

std::optional<Json::Value> jsonObject(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    auto value = Json::Value::parse(*bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::string percentText(std::int64_t count, std::int64_t total) {
    return percentOf(static_cast<double>(count) / static_cast<double>(total) * 100.0);
}

std::string shareBelowText(double limit, const std::vector<double>& values) {
    std::size_t below = 0;
    for (double v : values)
        if (v < limit) ++below;  // a NaN is never below
    return percentOf(static_cast<double>(below) * 100.0 / static_cast<double>(values.size()));
}

std::string fileLabel(const QUrl& file, int number, const std::string& folder) {
    const std::string path = file.path().toStdString();
    if (path.starts_with(folder)) return file.fileName().toStdString();
    return "file " + std::to_string(number);
}

std::uint64_t stableNameHash(std::string_view text) {
    std::uint64_t hash = 0x14650fb0739d0383ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<QUrl> fileURLFromStoredLocation(const std::optional<QUrl>& parsed, const QString& text) {
    if (!parsed || !parsed->isValid()) return std::nullopt;
    if (parsed->isLocalFile()) return parsed;
    return QUrl::fromLocalFile(text);
}

bool tracksHeaderPredicate(const platform::AXElement& element) {
    return AXSafe::string(element, "AXRole") == "AXGroup" &&
           AXSafe::string(element, "AXDescription") == "Tracks header";
}

std::vector<std::string> keyCommandLabels(const std::vector<const AppAction*>& actions) {
    std::vector<std::string> labels;
    for (const AppAction* action : actions)
        if (auto text = AppAction::shortcutText(*action)) labels.push_back(std::move(*text));
    return labels;
}

std::vector<std::string> keyCommandLabels(const std::vector<AppAction>& actions) {
    std::vector<const AppAction*> pointers;
    for (const auto& action : actions) pointers.push_back(&action);
    return keyCommandLabels(pointers);
}

}  // namespace tavrel::app::Harness
