#include "QVXCore/Export/ExportRunOutput.h"

#include <string>

namespace tavrel::ExportRun {

std::string_view rawValue(Output output) {
    switch (output) {
    case Output::stems: return "stems";
    case Output::master: return "master";
    case Output::both: return "both";
    }
    return "both";
}

std::optional<Output> outputFromRawValue(std::string_view raw) {
    for (const Output output : allOutputs)
        if (rawValue(output) == raw) return output;
    return std::nullopt;
}

void to_json(Json::Value& json, Output output) { json = std::string(rawValue(output)); }

void from_json(const Json::Value& json, Output& output) {
    const auto* text = json.get_ptr<const std::string*>();
    const auto decoded = text ? outputFromRawValue(*text) : std::nullopt;
    if (!decoded) throw Json::Value::type_error::create(302, "not an export output: " + Json::dump(json), &json);
    output = *decoded;
}

}  // namespace tavrel::ExportRun
