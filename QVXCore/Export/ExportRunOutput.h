#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <optional>
#include <string_view>

namespace tavrel::ExportRun {

// What an export delivers: the stems, the master (the mix alone) or both.
enum class Output { stems, master, both };

inline constexpr std::array<Output, 3> allOutputs{Output::stems, Output::master, Output::both};

// "stems", "master", "both": stored and sent.
std::string_view rawValue(Output output);
std::optional<Output> outputFromRawValue(std::string_view raw);

void to_json(Json::Value& json, Output output);
// Throws nlohmann::json::type_error for anything but a raw value.
void from_json(const Json::Value& json, Output& output);

}  // namespace tavrel::ExportRun
