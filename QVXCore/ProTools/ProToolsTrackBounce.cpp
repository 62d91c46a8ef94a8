#include "QVXCore/ProTools/ProTools.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/ProTools/ProToolsAudioFit.h"
#include "QVXCore/ProTools/ProToolsTrackRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

using Failure = PTSLClient::Failure;

std::atomic<bool> clipSpansOn{true};

constexpr double leadInSeconds = 0.5;
constexpr double tailSeconds = 10;
constexpr double lengthToleranceSeconds = 0.01;
constexpr double silentHeadSeconds = 0.25;
constexpr double worthwhileShare = 0.8;
// Below this a bounce counts as empty (-70 dBFS).
const float emptyFloor = static_cast<float>(std::pow(10.0, -70.0 / 20.0));

void removeFiles(const std::vector<fs::path>& files) {
    for (const auto& file : files) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

std::int64_t framesOf(const fs::path& file) {
    auto audio = platform::AudioFile::open(file);
    return audio ? audio->length() : -1;
}

// Whether the file holds nothing above the floor. A file that cannot be
// read is not called empty, so it is kept.
bool measuresEmpty(const fs::path& file) {
    auto audio = platform::AudioFile::open(file);
    if (!audio) return false;
    return ProToolsAudioFit::isSilent(*audio, 0, audio->length(), emptyFloor);
}

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

bool ProTools::useClipSpans() { return clipSpansOn.load(); }
void ProTools::setUseClipSpans(bool enabled) { clipSpansOn.store(enabled); }

// MARK: Spans

std::optional<ProToolsSpan> ProTools::spanWindow(std::int64_t start, std::int64_t end, std::int64_t fullLength,
                                                 double rate) {
    // Rates beyond any real session would overflow the frame arithmetic.
    if (!(rate > 0) || rate > 1e9 || fullLength <= 0 || start < 0 || start >= end) return std::nullopt;
    const auto leadIn = static_cast<std::int64_t>(leadInSeconds * rate);
    const auto tail = static_cast<std::int64_t>(tailSeconds * rate);
    const std::int64_t windowStart = start - leadIn > 0 ? start - leadIn : 0;
    const std::int64_t windowEnd =
        end > fullLength - tail ? fullLength : end + tail;  // end + tail, at most the full length
    if (windowStart < windowEnd &&
        static_cast<double>(windowEnd - windowStart) < worthwhileShare * static_cast<double>(fullLength))
        return ProToolsSpan{windowStart, windowEnd};
    return std::nullopt;
}

PTSLClient::Result<std::optional<ProTools::Bounce>> ProTools::spanBounce(
    const std::string& name, std::int64_t start, std::int64_t end, std::int64_t fullLength,
    const std::optional<MixSource>& source, double rate, double timeout, const std::vector<MixSource>& preferred,
    const BounceFormat& format) {
    auto bounce = exportMix(name, source, timeout, preferred, format, start, end, false);
    if (!bounce) return std::unexpected(bounce.error());

    std::vector<std::int64_t> lengths;
    for (const auto& file : bounce->files) lengths.push_back(framesOf(file));
    // Pro Tools bounced the whole session regardless: that is a whole bounce.
    if (!lengths.empty() && std::ranges::all_of(lengths, [&](std::int64_t n) { return n == fullLength; }))
        return std::optional<Bounce>(std::move(*bounce));

    const auto tolerance = static_cast<std::int64_t>(lengthToleranceSeconds * rate);
    const std::int64_t expected = end - start;
    if (lengths.empty() ||
        std::ranges::any_of(lengths, [&](std::int64_t n) { return std::llabs(n - expected) > tolerance; })) {
        removeFiles(bounce->files);
        return std::optional<Bounce>();
    }
    // Sound at the window's edges means the clips reach beyond it (a long
    // tail, a clip the session text missed): the stretch would cut it off.
    const auto quarter = static_cast<std::int64_t>(silentHeadSeconds * rate);
    for (const auto& file : bounce->files)
        if (!bounceEndsAreSilent(file, start, end, quarter, fullLength)) {
            removeFiles(bounce->files);
            return std::optional<Bounce>();
        }
    for (const auto& file : bounce->files)
        if (auto placed = placeAudioFile(file, start, fullLength); !placed) return std::unexpected(placed.error());
    bounce->spanned = true;
    return std::optional<Bounce>(std::move(*bounce));
}

// MARK: Track bounces

PTSLClient::Result<ProTools::TrackBounces> ProTools::bounceTracks(
    const std::vector<std::string>& names, const std::optional<MixSource>& source,
    const std::vector<MixSource>& preferred, double timeout, const BounceFormat& format,
    const BounceProgress& progress, const BounceNote& note) {
    auto listed = tracks();
    if (!listed) return std::unexpected(listed.error());
    const bool connected = client_->serverVersion > 0;
    const std::optional<int> release = client_->release;

    // Every state this run changes, so that it can be put back on any path.
    // A list is filled before its change is sent: a change that failed half
    // way is put back too.
    std::vector<std::string> soloedBefore;
    std::vector<std::string> keptAudible;
    std::vector<std::string> mutedClicks;
    const auto restore = [&] {
        if (!mutedClicks.empty()) (void)setTrackMute(mutedClicks, false);
        if (!keptAudible.empty()) (void)setTrackSoloSafe(keptAudible, false);
        if (!soloedBefore.empty()) (void)setTrackSolo(soloedBefore, true);
    };

    for (const auto& track : *listed)
        if (track.isSoloed.value_or(false)) soloedBefore.push_back(track.name);
    if (!soloedBefore.empty())
        if (auto done = setTrackSolo(soloedBefore, false); !done) {
            restore();
            return std::unexpected(done.error());
        }

    if (connected && release && *release >= 202403) keptAudible = ProToolsTrackRows::auxTracksToKeep(*listed, names);
    if (!keptAudible.empty())
        if (auto done = setTrackSoloSafe(keptAudible, true); !done) {
            restore();
            return std::unexpected(done.error());
        }

    if (connected && release && *release >= 202312)
        for (const auto& track : ProToolsTrackRows::clickTracksToMute(*listed, names)) mutedClicks.push_back(track.name);
    if (!mutedClicks.empty())
        if (auto done = setTrackMute(mutedClicks, true); !done) {
            restore();
            return std::unexpected(done.error());
        }

    ClipSpans spans;
    if (useClipSpans() && connected && (!release || *release >= 202212))
        if (auto read = sessionClipSpans()) spans = std::move(*read);

    // Each name once: a second bounce of the same track would only leave a
    // stray numbered file behind.
    std::vector<std::string> order;
    for (const auto& name : names)
        if (std::ranges::find(order, name) == order.end()) order.push_back(name);
    std::optional<double> rate;
    if (!spans.empty()) {
        if (auto read = sessionSampleRate(); read && *read) rate = **read;
        // Tracks that end early come first, so they can take the short road
        // once the first whole bounce has given the session's length.
        const auto endOf = [&](const std::string& name) {
            const auto it = spans.find(name);
            return it == spans.end() ? std::pair(1, std::int64_t{0}) : std::pair(0, it->second.end);
        };
        std::ranges::stable_sort(order, {}, endOf);
    }

    std::optional<std::int64_t> fullLength;
    TrackBounces results;

    // One attempt at one track: a bounce, none for an empty first bounce
    // (deleted, to be made again), or a failure.
    const auto attempt = [&](const std::string& name, int number) -> Result<std::optional<Bounce>> {
        if (number == 1 && failingBounceTrack() == name)
            return std::unexpected(Failure::wire("injected for the check: the first bounce of " + name + " failed"));
        std::optional<Bounce> bounce;
        const auto span = spans.find(name);
        if (fullLength && *fullLength > 0 && rate && *rate > 0 && span != spans.end())
            if (auto window = spanWindow(span->second.start, span->second.end, *fullLength, *rate)) {
                auto stretch = spanBounce(name, window->start, window->end, *fullLength, source, *rate, timeout,
                                          preferred, format);
                if (!stretch) return std::unexpected(stretch.error());
                bounce = std::move(*stretch);
            }
        if (!bounce) {
            auto whole = exportMix(name, source, timeout, preferred, format, 0, 0, true);
            if (!whole) return std::unexpected(whole.error());
            if (!fullLength && !whole->files.empty())
                if (auto file = platform::AudioFile::open(whole->files.front())) fullLength = file->length();
            bounce = std::move(*whole);
        }
        if (number == 1 && note && !bounce->files.empty() && measuresEmpty(bounce->files.front())) {
            removeFiles(bounce->files);
            return std::optional<Bounce>();
        }
        return bounce;
    };

    for (const auto& name : order) {
        if (progress) progress(name);
        if (DriveStop::isPressed()) break;
        if (auto soloed = setTrackSolo({name}, true); !soloed) {
            (void)setTrackSolo({name}, false);
            restore();
            return std::unexpected(soloed.error());
        }
        for (int number = 1; number <= 2; ++number) {
            auto outcome = attempt(name, number);
            if (outcome) {
                if (*outcome) {
                    results.emplace_back(name, std::move(**outcome));
                    break;
                }
                continue;
            }
            const Failure& failure = outcome.error();
            if (!note) {
                (void)setTrackSolo({name}, false);
                restore();
                return std::unexpected(failure);
            }
            if (number == 1 && !DriveStop::isPressed()) continue;
            note(name, failure.description());
        }
        (void)setTrackSolo({name}, false);
    }
    restore();

    // Back in the caller's order, each name once.
    TrackBounces ordered;
    for (const auto& name : names) {
        if (std::ranges::find(ordered, name, &TrackBounces::value_type::first) != ordered.end()) continue;
        const auto it = std::ranges::find(results, name, &TrackBounces::value_type::first);
        if (it != results.end()) ordered.push_back(*it);
    }
    return ordered;
}

// MARK: Pro Tools' own bounce and folder tracks

PTSLClient::Result<std::vector<fs::path>> ProTools::trackBounce(const PTTrack& track, const BounceFormat& format,
                                                                double timeout) {
    auto path = sessionPath();
    if (!path) return std::unexpected(path.error());
    if (!*path) return std::unexpected(Failure::commandError("PT_NoOpenedSession", "No session is open."));
    const fs::path folder = fs::path(**path).parent_path() / "Bounced Files";
    const auto before = ProToolsAudioFit::folderEntries(folder);
    const std::set<std::string> seen(before.begin(), before.end());

    const Json::Value body{
        {"src_track_id", track.id},
        {"file_name_prefix", ""},
        {"file_type", replacedAll(format.fileType, "EM_", "EMFType_")},
        {"audio_info",
         {{"compression_type", "CT_PCM"},
          {"export_format", format.exportFormatWord()},
          {"bit_depth", format.bitDepth},
          {"sample_rate", format.sampleRate},
          {"delivery_format", "EM_DF_SingleFile"}}},
        {"location_info", {{"file_destination", "EM_FD_SessionFolder"}, {"import_after_bounce", "TB_False"}}},
        {"offline_bounce", "TB_True"}};
    auto answer = client_->call(PTSLCommand::bounceTrack, body, timeout);
    if (!answer) return std::unexpected(answer.error());

    std::vector<fs::path> files;
    const auto paths = answer->find("file_paths");
    if (paths != answer->end() && paths->is_array() &&
        std::ranges::all_of(*paths, [](const Json::Value& v) { return v.is_string(); }))
        for (const auto& text : *paths) {
            fs::path file(text.get<std::string>());
            std::error_code error;
            if (fs::exists(file, error)) files.push_back(std::move(file));
        }
    if (!files.empty()) return files;

    auto fresh = ProToolsAudioFit::newFolderEntries(ProToolsAudioFit::folderEntries(folder), seen);
    std::ranges::sort(fresh);
    for (const auto& name : fresh) files.push_back(folder / name);
    return files;
}

PTSLClient::Result<std::optional<std::string>> ProTools::createRoutingFolder(
    const std::string& name, bool routing, const std::optional<std::string>& insertBefore) {
    TrackInsertion insertion;
    insertion.before = insertBefore;
    auto created = createTracks(1, name, routing ? "TT_RoutingFolder" : "TT_BasicFolder",
                                routing ? "TF_Stereo" : "TF_Mono", insertion);
    if (!created) return std::unexpected(created.error());
    if (created->empty()) return std::optional<std::string>();
    return std::optional<std::string>(created->front());
}

}  // namespace tavrel
