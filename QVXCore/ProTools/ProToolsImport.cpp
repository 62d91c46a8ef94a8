#include "QVXCore/ProTools/ProTools.h"

#include <fmt/format.h>

namespace tavrel {
namespace {

Json::Value textList(const std::vector<std::string>& texts) {
    Json::Value out = Json::Value::array();
    for (const auto& text : texts) out.push_back(text);
    return out;
}

// The texts of a list member; a missing or mistyped list counts as empty.
std::vector<std::string> texts(const Json::Value& object, const char* key) {
    std::vector<std::string> out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return out;
    for (const auto& value : *it) {
        if (!value.is_string()) return {};
        out.push_back(value.get<std::string>());
    }
    return out;
}

}  // namespace

PTSLClient::Result<std::string> ProTools::audioFolder() {
    auto path = sessionPath();
    if (!path) return std::unexpected(path.error());
    if (!*path) return std::unexpected(Failure::commandError("PT_NoOpenedSession", "No session is open."));
    return (std::filesystem::path(**path).parent_path() / "Audio Files").string();
}

PTSLClient::Result<void> ProTools::importAudio(const std::vector<std::string>& paths, std::int64_t position,
                                               bool atSessionStart) {
    auto folder = audioFolder();
    if (!folder) return std::unexpected(folder.error());

    Json::Value location = Json::Value::object();
    location["location_type"] = "Start";
    location["location_options"] = atSessionStart ? "TimeCode" : "Samples";
    location["location_value"] = atSessionStart ? std::string() : fmt::format("{}", position);

    Json::Value audio = Json::Value::object();
    audio["file_list"] = textList(paths);
    audio["audio_operations"] = "ConvertAudio";
    audio["destination_path"] = *folder;
    audio["destination"] = "MD_NewTrack";
    audio["location"] = atSessionStart ? "ML_SessionStart" : "ML_Spot";
    audio["location_data"] = location;

    Json::Value body = Json::Value::object();
    body["import_type"] = "Audio";
    body["audio_data"] = audio;
    if (auto answer = client_->call(PTSLCommand::importAudio, body); !answer) return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<std::map<std::string, std::vector<std::string>>> ProTools::importToClipList(
    const std::vector<std::string>& paths) {
    auto folder = audioFolder();
    if (!folder) return std::unexpected(folder.error());

    Json::Value body = Json::Value::object();
    body["file_list"] = textList(paths);
    body["audio_operations"] = "CopyAudio";
    body["destination_path"] = *folder;
    auto answer = client_->call(PTSLCommand::importAudioToClipList, body);
    if (!answer) return std::unexpected(answer.error());

    std::map<std::string, std::vector<std::string>> clips;
    const auto list = answer->find("file_list");
    if (list == answer->end() || !list->is_array()) return clips;
    for (const auto& entry : *list)
        if (!entry.is_object()) return clips;

    for (const auto& entry : *list) {
        const auto input = Json::get<std::string>(entry, "original_input_path");
        if (!input) continue;
        std::vector<std::string> ids;
        const auto destinations = entry.find("destination_file_list");
        if (destinations != entry.end() && destinations->is_array()) {
            for (const auto& destination : *destinations) {
                if (!destination.is_object()) {
                    ids.clear();
                    break;
                }
                for (auto& id : texts(destination, "clip_id_list")) ids.push_back(std::move(id));
            }
        }
        // Same file name from another folder: the later entry wins.
        clips[std::filesystem::path(*input).filename().string()] = std::move(ids);
    }
    return clips;
}

PTSLClient::Result<void> ProTools::spotClips(const std::vector<std::string>& clipIds, const std::string& trackName,
                                             std::int64_t position) {
    const std::string samples = fmt::format("{}", position);
    Json::Value at = Json::Value::object();
    at["location"] = samples;
    at["time_type"] = "TLType_Samples";
    Json::Value location = Json::Value::object();
    location["location_type"] = "SLType_Start";
    location["location"] = at;
    location["location_options"] = "Samples";
    location["location_value"] = samples;

    Json::Value body = Json::Value::object();
    body["src_clips"] = textList(clipIds);
    body["dst_track_name"] = trackName;
    body["dst_location_data"] = location;
    if (auto answer = client_->call(PTSLCommand::spotClipsByID, body); !answer) return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<void> ProTools::setPan(const std::string& trackName, double pan) {
    Json::Value panControl = Json::Value::object();
    panControl["pan_space"] = "PSpace_Stereo";
    panControl["parameter"] = "PCParameter_Pan";
    panControl["channel"] = "SChannel_Mono";
    Json::Value control = Json::Value::object();
    control["section"] = "TSId_MainOut";
    control["control_type"] = "TCType_Pan";
    control["pan"] = panControl;

    Json::Value time = Json::Value::object();
    time["location"] = "0";
    time["time_type"] = "TLType_Samples";
    Json::Value breakpoint = Json::Value::object();
    breakpoint["time"] = time;
    breakpoint["value"] = pan;

    Json::Value body = Json::Value::object();
    body["track_name"] = trackName;
    body["control_id"] = control;
    body["breakpoints"] = Json::Value::array({breakpoint});
    if (auto answer = client_->call(PTSLCommand::setTrackControlBreakpoints, body); !answer)
        return std::unexpected(answer.error());
    return {};
}

}  // namespace tavrel
