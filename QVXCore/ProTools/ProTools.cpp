#include "QVXCore/ProTools/ProTools.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Preview/PreviewStem.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace tavrel {
namespace {

std::mutex settingsMutex;
std::optional<std::string> failingTrack;

Json::Value page(int limit) {
    Json::Value out = Json::Value::object();
    out["limit"] = limit;
    out["offset"] = 0;
    return out;
}

Json::Value namesList(const std::vector<std::string>& names) {
    Json::Value out = Json::Value::array();
    for (const auto& name : names) out.push_back(name);
    return out;
}

bool isNoSession(const PTSLClient::Failure& failure) {
    return failure.kind == PTSLClient::Failure::Kind::command &&
           failure.type.find("NoOpenedSession") != std::string::npos;
}

// The file's name without folder and extension, as Pro Tools names the session.
std::string sessionNameOfPath(const std::string& path) {
    std::filesystem::path p(path);
    while (!p.empty() && !p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p.stem().string();
}

std::optional<double> decimalNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// MARK: Making and process-wide settings

PTSLClient::Result<std::shared_ptr<ProTools>> ProTools::make(std::shared_ptr<PTSLClient> client) {
    if (!client) return std::unexpected(Failure::notRunning());
    if (auto registered = client->registerConnection("Oskiva", "Tavrel"); !registered)
        return std::unexpected(registered.error());
    return std::shared_ptr<ProTools>(new ProTools(std::move(client)));
}

std::optional<std::string> ProTools::failingBounceTrack() {
    std::lock_guard lock(settingsMutex);
    return failingTrack;
}

void ProTools::setFailingBounceTrack(std::optional<std::string> name) {
    std::lock_guard lock(settingsMutex);
    failingTrack = std::move(name);
}

void ProTools::resetForTests() {
    setFailingBounceTrack(std::nullopt);
    setUseClipSpans(true);
}

// MARK: Session

PTSLClient::Result<std::optional<std::string>> ProTools::sessionName() {
    auto answer = client_->call(PTSLCommand::getSessionName, Json::Value::object(), 10.0);
    if (!answer) {
        if (isNoSession(answer.error())) return std::optional<std::string>();
        return std::unexpected(answer.error());
    }
    return Json::get<std::string>(*answer, "session_name");
}

PTSLClient::Result<std::optional<std::string>> ProTools::sessionPath() {
    auto answer = client_->call(PTSLCommand::getSessionPath, Json::Value::object(), 10.0);
    if (!answer) {
        if (isNoSession(answer.error())) return std::optional<std::string>();
        return std::unexpected(answer.error());
    }
    const auto it = answer->find("session_path");
    if (it == answer->end() || !it->is_object()) return std::optional<std::string>();
    return Json::get<std::string>(*it, "path");
}

PTSLClient::Result<void> ProTools::openSession(const std::string& path, double wait) {
    Json::Value body = Json::Value::object();
    body["session_path"] = path;
    if (auto opened = client_->call(PTSLCommand::openSession, body); !opened) return std::unexpected(opened.error());

    if (!(wait > 0)) wait = 0;  // also NaN, which would never run out
    const std::string expected = sessionNameOfPath(path);
    auto& clock = platform::clock();
    const auto start = clock.monotonicNow();
    while (true) {
        if (platform::Seconds(clock.monotonicNow() - start).count() >= wait) {
            const double whole = std::trunc(std::min(wait, 1e15));
            return std::unexpected(
                Failure::wire(fmt::format("the session did not open in {} s", static_cast<long long>(whole))));
        }
        const auto name = sessionName();
        if (name && *name == expected) return {};
        clock.sleep(platform::Seconds(0.3));
    }
}

PTSLClient::Result<void> ProTools::createSession(const std::string& name, const std::string& folder, int sampleRate,
                                                 const std::string& bitDepth,
                                                 const std::optional<ProToolsTemplate>& templ) {
    Json::Value body = Json::Value::object();
    body["session_name"] = name;
    body["create_from_template"] = templ.has_value();
    body["file_type"] = "FT_WAVE";
    body["sample_rate"] = fmt::format("SR_{}", sampleRate);
    body["input_output_settings"] = "IO_Last";
    body["is_interleaved"] = true;
    body["session_location"] = folder.ends_with('/') ? folder : folder + "/";
    body["bit_depth"] = bitDepth;
    body["is_cloud_project"] = false;
    body["create_from_aaf"] = false;
    if (templ) {
        body["template_group"] = templ->group;
        body["template_name"] = templ->name;
    }
    if (auto answer = client_->call(PTSLCommand::createSession, body, 120.0); !answer)
        return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<void> ProTools::closeSession(bool saveFirst) {
    Json::Value body = Json::Value::object();
    body["save_on_close"] = saveFirst;
    if (auto answer = client_->call(PTSLCommand::closeSession, body); !answer) return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<void> ProTools::saveSession() {
    if (auto answer = client_->call(PTSLCommand::saveSession); !answer) return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<std::optional<double>> ProTools::sessionSampleRate() {
    auto answer = client_->call(PTSLCommand::getSessionSampleRate, Json::Value::object(), 10.0);
    if (!answer) return std::unexpected(answer.error());
    std::string text;
    if (const auto it = answer->find("sample_rate"); it != answer->end()) text = PTTrack::textForm(*it).value_or("");
    // "SR_48000" and 48000 both name the rate in their last piece.
    std::string_view last;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('_');
        if (const std::string_view piece = rest.substr(0, cut); !piece.empty()) last = piece;
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return decimalNumber(last);
}

// MARK: Tracks

PTSLClient::Result<std::vector<Json::Value>> ProTools::trackListPage() {
    Json::Value filter = Json::Value::object();
    filter["filter"] = "All";
    filter["is_inverted"] = false;
    Json::Value body = Json::Value::object();
    body["track_filter_list"] = Json::Value::array({filter});
    body["pagination_request"] = page(5000);
    auto answer = client_->call(PTSLCommand::getTrackList, body);
    if (!answer) return std::unexpected(answer.error());

    std::vector<Json::Value> entries;
    const auto it = answer->find("track_list");
    if (it == answer->end() || !it->is_array()) return entries;
    for (const auto& entry : *it) {
        if (!entry.is_object()) return std::vector<Json::Value>{};
        entries.push_back(entry);
    }
    return entries;
}

PTSLClient::Result<std::vector<PTTrack>> ProTools::tracks() {
    auto entries = trackListPage();
    if (!entries) return std::unexpected(entries.error());
    std::vector<PTTrack> out;
    out.reserve(entries->size());
    for (const auto& entry : *entries) out.push_back(PTTrack::decode(entry));
    sortTracks(out);
    return out;
}

void ProTools::sortTracks(std::vector<PTTrack>& tracks) {
    std::stable_sort(tracks.begin(), tracks.end(), [](const PTTrack& a, const PTTrack& b) { return a.index < b.index; });
}

PTSLClient::Result<bool> ProTools::renameTrack(const std::string& currentName, const std::string& newName) {
    // Pro Tools numbers a name another track already holds ("Vox.1"), so the
    // other track's "Vox" must not pass for the renamed one: follow it by id.
    auto before = tracks();
    if (!before) return std::unexpected(before.error());
    const auto renamed = std::ranges::find(*before, currentName, &PTTrack::name);
    const std::string id = renamed == before->end() ? std::string() : renamed->id;
    const bool heldByAnother = std::ranges::any_of(*before, [&](const PTTrack& t) {
        return t.name == newName && (renamed == before->end() || &t != &*renamed);
    });

    Json::Value body = Json::Value::object();
    body["current_name"] = currentName;
    body["new_name"] = newName;
    if (auto answer = client_->call(PTSLCommand::renameTargetTrack, body); !answer)
        return std::unexpected(answer.error());
    auto listed = tracks();
    if (!listed) return std::unexpected(listed.error());
    const auto named = [&](const std::string& name) {
        return std::ranges::any_of(*listed, [&](const PTTrack& t) { return t.name == name; });
    };
    if (named(currentName)) return false;
    if (!id.empty()) {
        const auto same = std::ranges::find(*listed, id, &PTTrack::id);
        return same != listed->end() && same->name == newName;
    }
    return named(newName) && !heldByAnother;
}

PTSLClient::Result<void> ProTools::selectTracks(const std::vector<std::string>& names) {
    Json::Value body = Json::Value::object();
    body["track_names"] = namesList(names);
    body["selection_mode"] = "SM_Replace";
    body["pagination_request"] = page(100);
    if (auto answer = client_->call(PTSLCommand::selectTracksByName, body); !answer)
        return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<void> ProTools::setTrackState(const std::vector<std::string>& names, bool enabled,
                                                 PTSLCommand command) {
    Json::Value body = Json::Value::object();
    body["track_names"] = namesList(names);
    body["enabled"] = enabled;
    if (auto answer = client_->call(command, body); !answer) return std::unexpected(answer.error());
    return {};
}

PTSLClient::Result<void> ProTools::setTrackMute(const std::vector<std::string>& names, bool enabled) {
    return setTrackState(names, enabled, PTSLCommand::setTrackMuteState);
}
PTSLClient::Result<void> ProTools::setTrackSolo(const std::vector<std::string>& names, bool enabled) {
    return setTrackState(names, enabled, PTSLCommand::setTrackSoloState);
}
PTSLClient::Result<void> ProTools::setTrackSoloSafe(const std::vector<std::string>& names, bool enabled) {
    return setTrackState(names, enabled, PTSLCommand::setTrackSoloSafeState);
}
PTSLClient::Result<void> ProTools::setTrackHidden(const std::vector<std::string>& names, bool enabled) {
    return setTrackState(names, enabled, PTSLCommand::setTrackHiddenState);
}
PTSLClient::Result<void> ProTools::setTrackInactive(const std::vector<std::string>& names, bool enabled) {
    return setTrackState(names, enabled, PTSLCommand::setTrackInactiveState);
}
PTSLClient::Result<void> ProTools::setTrackOpen(const std::vector<std::string>& names, bool enabled) {
    return setTrackState(names, enabled, PTSLCommand::setTrackOpenState);
}

PTSLClient::Result<std::vector<std::string>> ProTools::createTracks(int count, const std::string& name,
                                                                    const std::string& type,
                                                                    const std::string& format,
                                                                    const TrackInsertion& insertion) {
    Json::Value body = Json::Value::object();
    body["number_of_tracks"] = count;
    body["track_name"] = name;
    body["track_format"] = format;
    body["track_type"] = type;
    body["track_timebase"] = "TTB_Samples";
    body["pagination_request"] = page(100);
    const auto insertAt = [&](const char* position, const std::string& track) {
        body["insertion_point_position"] = position;
        body["insertion_point_track_name"] = track;
    };
    if (insertion.before) insertAt("TIPoint_Before", *insertion.before);
    else if (insertion.after) insertAt("TIPoint_After", *insertion.after);
    else if (insertion.last) insertAt("TIPoint_Last", *insertion.last);

    auto answer = client_->call(PTSLCommand::createNewTracks, body);
    if (!answer) return std::unexpected(answer.error());
    std::vector<std::string> names;
    const auto it = answer->find("created_track_names");
    if (it == answer->end() || !it->is_array()) return names;
    for (const auto& created : *it) {
        if (!created.is_string()) return std::vector<std::string>{};
        names.push_back(created.get<std::string>());
    }
    return names;
}

bool ProTools::filesHaveSound(const std::vector<std::filesystem::path>& files) {
    // About -66 dBFS; an unreadable file gives no points and counts as silent.
    constexpr float threshold = 0.0005f;
    for (const auto& file : files) {
        const auto peaks = PreviewStem::readPeaks(file, 64);
        if (!peaks.empty() && *std::ranges::max_element(peaks) >= threshold) return true;
    }
    return false;
}

}  // namespace tavrel
