#include "Platform/SimulatedProTools/SimulatedProToolsEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrel::platform {

using Json = simpt::Json;

namespace {

// 30-frame timecode, as a session without a timecode setting shows it.
std::string timecode(int64_t samples, int rate) {
    const int64_t frames = rate > 0 ? samples * 30 / rate : 0;
    return fmt::format("{:02}:{:02}:{:02}:{:02}", frames / 108'000, frames / 1800 % 60, frames / 30 % 60, frames % 30);
}

std::string column(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

}  // namespace

std::string SimulatedProTools::Engine::sessionInfoText(bool samples) const {
    const auto position = [&](int64_t value) {
        return column(samples ? fmt::format("{}", value) : timecode(value, state.sampleRate), 14);
    };
    std::size_t clipsOnTracks = 0;
    for (const Clip& c : state.clips) clipsOnTracks += c.track.empty() ? 0 : 1;

    std::string out;
    out += fmt::format("SESSION NAME:\t{}\n", state.name);
    out += fmt::format("SAMPLE RATE:\t{:.6f}\n", static_cast<double>(state.sampleRate));
    out += fmt::format("BIT DEPTH:\t{}\n", state.bitDepth == "Bit16" ? "16-bit" : state.bitDepth == "Bit32Float" ? "32-bit float" : "24-bit");
    out += "SESSION START:\t00:00:00:00\n";
    out += "TIMECODE FORMAT:\t30 Frame\n";
    out += fmt::format("# OF AUDIO TRACKS:\t{}\n", state.tracks.size());
    out += fmt::format("# OF AUDIO CLIPS:\t{}\n", clipsOnTracks);
    out += "# OF AUDIO FILES:\t0\n\n\n";
    out += "T R A C K  L I S T I N G\n";
    for (const Track& t : state.tracks) {
        out += fmt::format("TRACK NAME:\t{}\n", t.name);
        out += "COMMENTS:\t\n";
        out += "USER DELAY:\t0 Samples\n";
        std::string words;
        if (t.inactive) words += "Inactive ";
        if (t.hidden) words += "Hidden ";
        if (t.muted) words += "Muted ";
        if (t.soloed) words += "Solo ";
        out += fmt::format("STATE: \t{}\n", words);
        out += "PLUG-INS: \t\n";
        out += "CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND TIME      \tDURATION      \tSTATE\n";
        std::vector<const Clip*> clips;
        for (const Clip& c : state.clips)
            if (c.track == t.name) clips.push_back(&c);
        std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
        int event = 1;
        for (const Clip* c : clips) {
            out += fmt::format("1       \t{}\t{}\t{}\t{}\t{}\t{}\n", column(fmt::format("{}", event++), 8),
                               column(c->name, 30), position(c->start), position(c->end), position(c->end - c->start),
                               c->muted ? "Muted" : "Unmuted");
        }
        out += "\n\n";
    }
    return out;
}

Json SimulatedProTools::Engine::onSessionInfoText(const Json& body) {
    requireSession();
    const bool edls = !body.contains("include_track_edls") || simpt::flag(body, "include_track_edls");
    const std::string offsets = simpt::optionalText(body, "track_offset_options").value_or("TimeCode");
    const std::string output = simpt::optionalText(body, "output_type").value_or("ESI_String");
    if (output != "ESI_String") simpt::invalid("Only text output is simulated.");
    std::string text;
    if (edls) {
        text = sessionInfoText(offsets == "Samples");
    } else {
        // Without the clip lists only the header and track names remain.
        const std::string full = sessionInfoText(true);
        std::size_t start = 0;
        while (start < full.size()) {
            const std::size_t end = std::min(full.find('\n', start), full.size());
            const std::string_view line(full.data() + start, end - start);
            if (!line.starts_with("CHANNEL") && !(line.size() > 0 && line[0] >= '0' && line[0] <= '9'))
                text.append(line).push_back('\n');
            start = end + 1;
        }
    }
    return Json{{"session_info", text}};
}

Json SimulatedProTools::Engine::onTimelineSelection(const Json& body) {
    requireSession();
    const std::string scale = simpt::optionalText(body, "time_scale").value_or("Samples");
    if (scale != "Samples") simpt::invalid("Only sample positions are simulated.");
    return Json{{"in_time", fmt::format("{}", state.selectionIn)},
                {"out_time", fmt::format("{}", state.selectionOut)},
                {"play_start_marker_time", fmt::format("{}", state.selectionIn)},
                {"pre_roll_start_time", "0"},
                {"post_roll_stop_time", "0"}};
}

Json SimulatedProTools::Engine::onTimeAsType(const Json& body) {
    requireSession();
    const Json& location = simpt::object(body, "location");
    const std::string from = simpt::text(location, "time_type");
    const std::string value = simpt::text(location, "location");
    const std::string to = simpt::text(body, "time_type");
    if (to != "TLType_Samples") simpt::invalid("Only conversions to samples are simulated.");

    int64_t samples = 0;
    if (from == "TLType_Samples") {
        const auto n = simpt::wholeNumber(Json(value));
        if (!n) simpt::invalid(fmt::format("\"{}\" is not a sample position.", value));
        samples = *n;
    } else if (from == "TLType_BarsBeats") {
        // bar|beat|ticks in 4/4 with 960 ticks to the beat.
        int parts[3] = {1, 1, 0};
        std::size_t start = 0;
        for (int& part : parts) {
            const std::size_t end = std::min(value.find('|', start), value.size());
            if (start >= value.size() ||
                std::from_chars(value.data() + start, value.data() + end, part).ec != std::errc{})
                simpt::invalid(fmt::format("\"{}\" is not a bars and beats position.", value));
            start = end + 1;
        }
        const double beats = (parts[0] - 1) * 4.0 + (parts[1] - 1) + parts[2] / 960.0;
        samples = std::llround(beats * 60.0 / state.tempo * state.sampleRate);
    } else {
        simpt::invalid(fmt::format("{} positions are not simulated.", from));
    }
    return Json{{"converted_location", {{"location", fmt::format("{}", samples)}, {"time_type", "TLType_Samples"}}}};
}

}  // namespace tavrel::platform
