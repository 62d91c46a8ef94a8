// Stored diagnostic reports and failure-report lists. The first byte picks
// the reader: 'f' a body of failure reports ({"reports": [...]}) and the
// scrubber over the rest as text, anything else a saved diagnostic report.
// Decoding gives a value or an error, never a crash; what decodes writes back
// as JSON that decodes to the same, and its Markdown always renders.

#include "FuzzCheck.h"
#include "QVXCore/Diagnostics/DiagnosticReport.h"
#include "QVXCore/Diagnostics/FailureReport.h"

#include <cstdint>
#include <string>

namespace {

using tavrel::fuzz::check;

void diagnosticReport(std::string_view text) {
    const auto report = tavrel::DiagnosticReport::fromJSON(text);
    if (!report) return;
    (void)report->markdown();
    const auto json = report->jsonData();
    check(json.has_value());  // JSON holds no NaN or infinity
    const auto again = tavrel::DiagnosticReport::fromJSON(*json);
    check(again && *again == *report);
}

void failureReports(std::string_view text) {
    const auto scrubbed = tavrel::FailureReport::scrub(text, {"Kick", "Ballad"});
    check(scrubbed.size() <= text.size() * 7 + 16);
    const auto value = tavrel::Json::parse(text);
    if (!value || !value->is_object() || !value->contains("reports")) return;
    try {
        const auto reports = value->at("reports").get<std::vector<tavrel::FailureReport>>();
        const tavrel::Json::Value back{{"reports", reports}};
        check(back.at("reports").get<std::vector<tavrel::FailureReport>>() == reports);
    } catch (const nlohmann::json::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto rest = tavrel::fuzz::text(data + 1, size - 1);
    if (data[0] == 'f')
        failureReports(rest);
    else
        diagnosticReport(rest);
    return 0;
}
