#pragma once

#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A short account of one project of an export run that stopped for a reason
// other than the user's own stop. Nothing in it names a project, track, file,
// address or folder of the user: the reason is scrubbed before it is kept.
struct FailureReport {
    std::string app;
    std::string os;
    std::string daw;  // "logic", "ableton", "proTools"
    std::optional<std::string> dawVersion;
    std::optional<std::string> language;
    std::string step;    // the step's case name
    std::string reason;  // scrubbed, at most 500 characters
    std::vector<std::string> steps;  // "open done", "group skipped", ...

    bool operator==(const FailureReport&) const = default;

    // One report per session that stopped with a sentence at its stoppedAt
    // step, unless the sentence says the user stopped it ("you pressed esc",
    // "stopped by you", any case). The session's own name joins `names`.
    static std::vector<FailureReport> make(const std::vector<ExportRun::SessionOutcome>& outcomes,
                                           const std::string& app, const std::string& os, const std::string& daw,
                                           const std::optional<std::string>& dawVersion,
                                           const std::optional<std::string>& language,
                                           const std::vector<std::string>& names);

    // Replaces the names (longest first, case-blind) by "‹name›", then
    // e-mail addresses by "‹email›", paths under the home folder, a user or
    // removable-media root or a temporary folder by "‹path›", and quoted text
    // by "‹…›"; keeps the first 500 characters.
    static std::string scrub(std::string_view text, const std::vector<std::string>& names);
    // The same operation under its other name.
    static std::string cleanReason(std::string_view text, const std::vector<std::string>& names) {
        return scrub(text, names);
    }

    // "<step> done|skipped|stopped|running"; none without a status or while
    // waiting.
    static std::optional<std::string> stepLine(const ExportRun::SessionOutcome& outcome, ExportRun::Step step);
};

// "dawVersion" and "language" are left out when absent. Decoding throws
// nlohmann::json::exception when one of the other six is missing or of
// another type.
void to_json(Json::Value& json, const FailureReport& report);
void from_json(const Json::Value& json, FailureReport& report);

}  // namespace tavrel
