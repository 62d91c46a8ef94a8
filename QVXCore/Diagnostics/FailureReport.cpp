#include "QVXCore/Diagnostics/FailureReport.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tavrel {

namespace {

// ICU's \Q…\E quoting of a literal; an "\E" inside is split so it stays literal.
std::string literal(std::string_view text) {
    std::string out = "\\Q";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\\E") {
            out += "\\E\\\\\\QE";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out + "\\E";
}

// A folder the user's own files may sit under, as a pattern root: the home
// folder and the temporary folder as they are set, without a trailing slash.
std::optional<std::string> folderRoot(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return std::nullopt;
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.size() <= 1) return std::nullopt;
    return path;
}

const Text::Regex& pathPattern() {
    // The user's own home and temporary folders first, so a home outside the
    // usual roots goes too; then the other systems' and this one's roots.
    std::string roots;
    for (const char* variable : {"HOME", "TMPDIR"})
        if (auto root = folderRoot(variable)) roots += literal(*root) + "|";
    roots += "~|/Users|/Volumes|/private|/var|/home|/run/media|/media|/mnt|/root|/tmp";
    thread_local std::string builtFor;
    thread_local std::optional<Text::Regex> pattern;
    if (!pattern || builtFor != roots) {
        pattern.emplace("(?:" + roots + ")(/[^\\s,;:)\\]]+)+");
        builtFor = roots;
    }
    return *pattern;
}

}  // namespace

std::string FailureReport::scrub(std::string_view text, const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const auto& name : names) {
        auto trimmed = Text::trimmed(name, Text::Trim::blanks);
        if (Text::characterCount(trimmed) < 2) continue;
        if (std::ranges::find(kept, trimmed) == kept.end()) kept.push_back(std::move(trimmed));
    }
    std::ranges::stable_sort(kept, [](const std::string& a, const std::string& b) {
        return Text::characterCount(a) > Text::characterCount(b);
    });
    std::string out(text);
    for (const auto& name : kept) out = Text::Regex(literal(name), true).replaceAll(out, "\u2039name\u203A");

    static const Text::Regex email(R"([\w.+-]+@[\w-]+(\.[\w-]+)+)");
    static const Text::Regex quoted("\u201C[^\u201D]*\u201D|\"[^\"]*\"|\u2018[^\u2019]*\u2019");
    out = email.replaceAll(out, "\u2039email\u203A");
    out = pathPattern().replaceAll(out, "\u2039path\u203A");
    out = quoted.replaceAll(out, "\u2039\u2026\u203A");
    return Text::prefixCharacters(out, 500);
}

std::optional<std::string> FailureReport::stepLine(const ExportRun::SessionOutcome& outcome, ExportRun::Step step) {
    const auto it = outcome.statuses.find(step);
    if (it == outcome.statuses.end()) return std::nullopt;
    using Case = ExportRun::Status::Case;
    const char* word = nullptr;
    switch (it->second.kind) {
    case Case::done: word = "done"; break;
    case Case::skipped: word = "skipped"; break;
    case Case::stopped: word = "stopped"; break;
    case Case::running: word = "running"; break;
    case Case::waiting: return std::nullopt;
    }
    return std::string(ExportRun::rawValue(step)) + " " + word;
}

std::vector<FailureReport> FailureReport::make(const std::vector<ExportRun::SessionOutcome>& outcomes,
                                               const std::string& app, const std::string& os, const std::string& daw,
                                               const std::optional<std::string>& dawVersion,
                                               const std::optional<std::string>& language,
                                               const std::vector<std::string>& names) {
    std::vector<FailureReport> reports;
    for (const auto& outcome : outcomes) {
        if (!outcome.stoppedAt) continue;
        const auto status = outcome.statuses.find(*outcome.stoppedAt);
        if (status == outcome.statuses.end() || status->second.kind != ExportRun::Status::Case::stopped) continue;
        const auto lower = Text::lowercased(status->second.text);
        if (lower.find("you pressed esc") != std::string::npos || lower.find("stopped by you") != std::string::npos)
            continue;
        FailureReport report{app, os, daw, dawVersion, language, std::string(ExportRun::rawValue(*outcome.stoppedAt)),
                             {}, {}};
        for (auto step : ExportRun::allSteps)
            if (auto line = stepLine(outcome, step)) report.steps.push_back(std::move(*line));
        auto hidden = names;
        hidden.push_back(outcome.name);
        report.reason = scrub(status->second.text, hidden);
        reports.push_back(std::move(report));
    }
    return reports;
}

void to_json(Json::Value& json, const FailureReport& report) {
    json = {{"app", report.app}, {"os", report.os}, {"daw", report.daw}};
    Json::setOptional(json, "dawVersion", report.dawVersion);
    Json::setOptional(json, "language", report.language);
    json["step"] = report.step;
    json["reason"] = report.reason;
    json["steps"] = report.steps;
}

void from_json(const Json::Value& json, FailureReport& report) {
    json.at("app").get_to(report.app);
    json.at("os").get_to(report.os);
    json.at("daw").get_to(report.daw);
    Json::readOptional(json, "dawVersion", report.dawVersion);
    Json::readOptional(json, "language", report.language);
    json.at("step").get_to(report.step);
    json.at("reason").get_to(report.reason);
    json.at("steps").get_to(report.steps);
}

}  // namespace tavrel
