#include "QVXCore/Diagnostics/DiagnosticReport.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

void to_json(Json::Value& json, const DiagnosticReport& report) {
    json = Json::Value::object();
    json["schemaVersion"] = report.schemaVersion;
    json["environment"] = report.environment;
    json["permissions"] = report.permissions;
    if (report.projectBundle) json["projectBundle"] = report.projectBundle->toJson();
    Json::setOptional(json, "projectBundleSource", report.projectBundleSource);
    Json::setOptional(json, "projectBundleError", report.projectBundleError);
    Json::setOptional(json, "axApplicationProbe", report.axApplicationProbe);
    Json::setOptional(json, "axTree", report.axTree);
    if (report.axRoleHistogram) {
        // An empty histogram is still an object, never an array.
        auto& histogram = json["axRoleHistogram"] = Json::Value::object();
        for (const auto& [role, count] : *report.axRoleHistogram) histogram[role] = count;
    }
    Json::setOptional(json, "anchorProbe", report.anchorProbe);
    Json::setOptional(json, "scrollProbe", report.scrollProbe);
    Json::setOptional(json, "scrollTraversal", report.scrollTraversal);
    Json::setOptional(json, "axError", report.axError);
    Json::setOptional(json, "ocr", report.ocr);
    Json::setOptional(json, "captureWindowFrame", report.captureWindowFrame);
    Json::setOptional(json, "captureTitle", report.captureTitle);
    Json::setOptional(json, "captureScaleFactor", report.captureScaleFactor);
    Json::setOptional(json, "captureError", report.captureError);
    json["redactionSaltFingerprint"] = report.redactionSaltFingerprint;
    json["audioFileNamesInPlaintext"] = report.audioFileNamesInPlaintext;
    json["notes"] = report.notes;
}

void from_json(const Json::Value& json, DiagnosticReport& report) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a report is a JSON object", &json);
    StrictDecode::required(json, "schemaVersion", report.schemaVersion);
    json.at("environment").get_to(report.environment);
    json.at("permissions").get_to(report.permissions);
    report.projectBundle.reset();
    if (auto it = json.find("projectBundle"); it != json.end() && !it->is_null()) {
        report.projectBundle = ProjectBundleInfo::fromJson(*it);
        if (!report.projectBundle)
            throw nlohmann::json::type_error::create(302, "projectBundle does not read as a bundle record", &*it);
    }
    Json::readOptional(json, "projectBundleSource", report.projectBundleSource);
    Json::readOptional(json, "projectBundleError", report.projectBundleError);
    Json::readOptional(json, "axApplicationProbe", report.axApplicationProbe);
    Json::readOptional(json, "axTree", report.axTree);
    StrictDecode::optional(json, "axRoleHistogram", report.axRoleHistogram);
    Json::readOptional(json, "anchorProbe", report.anchorProbe);
    Json::readOptional(json, "scrollProbe", report.scrollProbe);
    Json::readOptional(json, "scrollTraversal", report.scrollTraversal);
    Json::readOptional(json, "axError", report.axError);
    Json::readOptional(json, "ocr", report.ocr);
    Json::readOptional(json, "captureWindowFrame", report.captureWindowFrame);
    Json::readOptional(json, "captureTitle", report.captureTitle);
    Json::readOptional(json, "captureScaleFactor", report.captureScaleFactor);
    Json::readOptional(json, "captureError", report.captureError);
    json.at("redactionSaltFingerprint").get_to(report.redactionSaltFingerprint);
    json.at("audioFileNamesInPlaintext").get_to(report.audioFileNamesInPlaintext);
    json.at("notes").get_to(report.notes);
}

namespace {

struct NotFinite {
    std::string where;
};

std::string jsonString(const std::string& text) {
    // Json::dump escapes quotes and controls; a slash is then escaped too.
    std::string out = Json::dump(Json::Value(text));
    std::string escaped;
    escaped.reserve(out.size());
    for (char c : out) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool caseBlindLess(const std::string& a, const std::string& b) {
    const auto la = Text::lowercased(a), lb = Text::lowercased(b);
    return la != lb ? la < lb : a < b;
}

void write(const Json::Value& value, int depth, const std::string& where, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        std::vector<std::string> keys;
        for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
        std::ranges::sort(keys, caseBlindLess);
        out += "{\n";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out += indent + jsonString(keys[i]) + " : ";
            write(value.at(keys[i]), depth + 1, where + "." + keys[i], out);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += closing + "}";
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += indent;
            write(value[i], depth + 1, fmt::format("{}[{}]", where, i), out);
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        out += closing + "]";
    } else if (value.is_string()) {
        out += jsonString(value.get<std::string>());
    } else if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw NotFinite{where};
    } else {
        out += Json::dump(value);
    }
}

}  // namespace

std::expected<std::string, std::string> sortedCaseBlindJSON(const Json::Value& value) {
    std::string out;
    try {
        write(value, 0, "", out);
    } catch (const NotFinite& failure) {
        return std::unexpected(fmt::format("The number at {} is not finite and cannot be written as JSON.",
                                           failure.where.empty() ? std::string("the top") : failure.where.substr(1)));
    }
    return out;
}

std::expected<std::string, std::string> DiagnosticReport::jsonData() const {
    return sortedCaseBlindJSON(Json::Value(*this));
}

std::expected<DiagnosticReport, std::string> DiagnosticReport::fromJSON(std::string_view text) {
    const auto value = Json::parse(text);
    if (!value) return std::unexpected("The text is not JSON.");
    // A number too large for a double reads as infinity: no report holds one.
    if (auto written = sortedCaseBlindJSON(*value); !written) return std::unexpected(written.error());
    try {
        return value->get<DiagnosticReport>();
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(error.what());
    }
}

}  // namespace tavrel
