#include "QVXCore/Delivery/ReportFile.h"

#include "QVXCore/Delivery/BlankStem.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/StemExport/StemFile.h"

#include <fmt/format.h>

namespace tavrel {

namespace {

// Integer audio at or above this peak has clipped.
constexpr double clipPeak = -0.01;
// A master peaking at or below this has nothing on it.
constexpr double silentMasterPeak = -120;

std::string linearFormat(bool isFloat, std::optional<int> bitDepth) {
    if (isFloat) return "32-bit float";
    return fmt::format("{}-bit", bitDepth.value_or(0));
}

std::string clipNote(double peakDb) { return fmt::format("clips at {:+.1f} dBFS", peakDb); }

}  // namespace

std::string_view rawValue(ReportFile::State state) {
    switch (state) {
    case ReportFile::State::ok: return "ok";
    case ReportFile::State::warn: return "warn";
    case ReportFile::State::fail: return "fail";
    }
    return "ok";
}

std::optional<ReportFile::State> reportFileStateFromRawValue(std::string_view raw) {
    for (const auto state : {ReportFile::State::ok, ReportFile::State::warn, ReportFile::State::fail})
        if (rawValue(state) == raw) return state;
    return std::nullopt;
}

Json::Value ReportFile::toJson() const {
    Json::Value json{{"name", name},
                     {"seconds", seconds},
                     {"sampleRate", sampleRate},
                     {"format", format},
                     {"state", std::string(rawValue(state))}};
    Json::setOptional(json, "peakDb", peakDb);
    Json::setOptional(json, "track", track);
    Json::setOptional(json, "note", note);
    return json;
}

std::optional<ReportFile> ReportFile::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    try {
        const auto& stateText = json.at("state");
        if (!stateText.is_string()) return std::nullopt;
        const auto state = reportFileStateFromRawValue(stateText.get<std::string>());
        if (!state) return std::nullopt;
        const auto number = [&](const char* key) {
            const auto& value = json.at(key);
            if (!value.is_number()) throw std::invalid_argument(key);
            return value.get<double>();
        };
        const auto text = [&](const char* key) {
            const auto& value = json.at(key);
            if (!value.is_string()) throw std::invalid_argument(key);
            return value.get<std::string>();
        };
        ReportFile row;
        row.name = text("name");
        row.seconds = number("seconds");
        row.sampleRate = number("sampleRate");
        row.format = text("format");
        row.state = *state;
        if (const auto it = json.find("peakDb"); it != json.end() && !it->is_null()) {
            if (!it->is_number()) return std::nullopt;
            row.peakDb = it->get<double>();
        }
        Json::readOptional(json, "track", row.track);
        Json::readOptional(json, "note", row.note);
        return row;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ReportFile StemFile::describe() const {
    ReportFile row;
    row.name = fileName;
    row.seconds = seconds;
    row.sampleRate = sampleRate;
    row.track = matchedTrack;
    row.format = linearFormat(isFloat, bitDepth);
    if (!silent) row.peakDb = peakDb;

    using State = ReportFile::State;
    if (silent) {
        row.state = State::warn;
        row.note = "nothing on it";
    } else if (onlyFloorDb) {
        row.state = State::warn;
        row.note = BlankStem::reason(BlankStem::Verdict::onlyFloor(*onlyFloorDb)).value_or("nothing on it");
    } else if (!isFloat && peakDb >= clipPeak) {
        // Float files hold peaks above full scale without harm.
        row.state = State::warn;
        row.note = clipNote(peakDb);
    } else if (!matchedTrack) {
        row.state = State::warn;
        row.note = "no track of this name";
    }
    return row;
}

ReportFile MasterFile::describe() const {
    using Format = MasterSpec::Format;
    ReportFile row;
    row.name = url.filename().string();
    row.seconds = seconds;
    row.sampleRate = sampleRate;
    if (format == Format::pcm) {
        row.format = linearFormat(isFloat, bitDepth);
    } else {
        row.format = format == Format::mp3 ? "mp3" : "aac";
        if (bitRate) row.format += fmt::format(" {} kbps", *bitRate);
    }
    const bool silentFile = peakDb <= silentMasterPeak;
    if (!silentFile) row.peakDb = peakDb;

    if (format == Format::pcm && !isFloat && peakDb >= clipPeak) {
        row.state = ReportFile::State::warn;
        row.note = clipNote(peakDb);
    } else if (silentFile) {
        row.state = ReportFile::State::warn;
        row.note = "silent";
    }
    return row;
}

}  // namespace tavrel
