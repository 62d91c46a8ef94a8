#include "QVXCore/ProTools/ProTools.h"

#include "QVXCore/ProTools/ProToolsAudioFit.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

namespace tavrel {
namespace {

// Entry names of a folder; one that cannot be listed counts as empty.
// A whole sample position: a signed decimal text (blanks and tabs around it
// allowed), or else a JSON number without a fraction.
std::optional<std::int64_t> samplePosition(const Json::Value& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    if (it->is_string()) {
        const std::string text = Text::trimmed(it->get_ref<const std::string&>(), Text::Trim::spacesAndTabs);
        return ProToolsSessionInfo::decimalInteger(text);
    }
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // 2^63 itself does not fit.
        if (!std::isfinite(value) || value != std::trunc(value) || value < -9.223372036854775808e18 ||
            value >= 9.223372036854775808e18)
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

}  // namespace

PTSLClient::Result<std::string> ProTools::sessionInfoText() {
    Json::Value body = Json::Value::object();
    body["include_file_list"] = false;
    body["include_clip_list"] = false;
    body["include_markers"] = false;
    body["include_plugin_list"] = false;
    body["include_track_edls"] = true;
    body["show_sub_frames"] = false;
    body["include_user_timestamps"] = false;
    body["track_list_type"] = "AllTracks";
    body["fade_handling_type"] = "ShowCrossfades";
    body["track_offset_options"] = "Samples";
    body["text_as_file_format"] = "UTF8";
    body["output_type"] = "ESI_String";
    auto answer = client_->call(PTSLCommand::exportSessionInfoAsText, body);
    if (!answer) return std::unexpected(answer.error());
    return Json::get<std::string>(*answer, "session_info").value_or("");
}

PTSLClient::Result<ProTools::ClipSpans> ProTools::sessionClipSpans() {
    auto text = sessionInfoText();
    if (!text) return std::unexpected(text.error());
    return clipSpans(*text);
}

PTSLClient::Result<std::optional<ProToolsSpan>> ProTools::timelineSelection() {
    Json::Value body = Json::Value::object();
    body["time_scale"] = "Samples";
    body["location_type"] = "TLType_Samples";
    auto answer = client_->call(PTSLCommand::getTimelineSelection, body, 10.0);
    if (!answer) return std::unexpected(answer.error());
    const auto in = samplePosition(*answer, "in_time");
    const auto out = samplePosition(*answer, "out_time");
    if (!in || !out || *in >= *out) return std::optional<ProToolsSpan>();
    return ProToolsSpan{*in, *out};
}

PTSLClient::Result<std::vector<std::filesystem::path>> ProTools::exportClipsAsFiles(
    const std::filesystem::path& folder, double timeout) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        // Local file errors travel as wire failures, as the audio fitting's do.
        return std::unexpected(
            Failure::local(fmt::format("The folder \u201c{}\u201d could not be made: {}.", folder.string(), error.message())));

    const auto before = ProToolsAudioFit::folderEntries(folder);
    const std::set<std::string> seen(before.begin(), before.end());

    std::string path = folder.string();
    if (!path.ends_with('/')) path += '/';
    Json::Value body = Json::Value::object();
    body["file_path"] = path;
    body["format"] = "EF_Interleaved";
    body["file_type"] = "EFType_WAV";
    body["bit_depth"] = "BDepth_24";
    body["duplicate_names"] = "RDNBy_AutoRenaming";
    body["enforce_avid_compatibility"] = false;
    if (auto answer = client_->call(PTSLCommand::exportClipsAsFiles, body, timeout); !answer)
        return std::unexpected(answer.error());

    auto added = ProToolsAudioFit::newFolderEntries(ProToolsAudioFit::folderEntries(folder), seen);
    std::ranges::sort(added);
    std::vector<std::filesystem::path> files;
    files.reserve(added.size());
    for (const auto& name : added) files.push_back(folder / name);
    return files;
}

}  // namespace tavrel
