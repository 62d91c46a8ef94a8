#include "QVXCore/Logic/LogicRegionNaming.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"

namespace tavrel::LogicRegionNaming {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

// The waits for stillness end with a sentence that begins so; any other
// message of a selection is Logic's refusal.
bool isStop(const std::string& message) { return message.starts_with("Stopped:"); }

std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += fmt::format("\"{}\"", name);
    }
    return text.empty() ? std::string("no name") : text;
}

std::string trackList(const std::vector<int64_t>& tracks) {
    return fmt::format("{} {}", tracks.size() == 1 ? "track" : "tracks", fmt::join(tracks, ", "));
}

// Waits for the user to keep still before the menu is opened and pressed.
std::optional<std::string> stillOrWhy() {
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) return std::move(wait.sentence);
    return std::nullopt;
}

}  // namespace

std::string Outcome::describe(int64_t track) const {
    switch (kind) {
        case Kind::named:
            if (readBack)
                return fmt::format("Track {}: {} region(s) named after the track and read back.", track, count);
            return fmt::format("Track {}: Logic was asked to name its {} region(s) after the track; not read back.",
                               track, count);
        case Kind::notSelectable:
            return fmt::format("Track {}'s regions were not named: {}.", track, message);
        case Kind::mismatch:
            return fmt::format(
                "Track {}'s regions read {} instead of \"{}\"; Edit \u203A Undo in Logic takes the "
                "naming back.",
                track, quotedList(read), expected);
        case Kind::noneInView:
            return fmt::format("Track {} has no region in view.", track);
        case Kind::commandNotFound:
            return fmt::format("Track {}'s regions were not named: no menu of the Tracks area has \"{}\".", track,
                               commandTitle);
        case Kind::stopped:
            return fmt::format("Track {}'s regions were not named: the run stopped first.", track);
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    switch (outcome.kind) {
        case Outcome::Kind::named:
            return out << "named(" << outcome.count << (outcome.readBack ? ", read back)" : ", not read back)");
        case Outcome::Kind::notSelectable:
            return out << "notSelectable(" << outcome.message << ")";
        case Outcome::Kind::mismatch:
            return out << "mismatch(" << outcome.expected << " vs " << quotedList(outcome.read) << ")";
        case Outcome::Kind::noneInView:
            return out << "noneInView";
        case Outcome::Kind::commandNotFound:
            return out << "commandNotFound";
        case Outcome::Kind::stopped:
            return out << "stopped(" << outcome.message << ")";
    }
    return out;
}

std::vector<int64_t> RunResult::confirmedTracks() const {
    std::vector<int64_t> tracks;
    for (const auto& [track, outcome] : outcomes)
        if (outcome.confirmed()) tracks.push_back(track);
    return tracks;
}

std::vector<int64_t> RunResult::unconfirmedTracks() const {
    std::vector<int64_t> tracks;
    for (const auto& [track, outcome] : outcomes)
        if (outcome.is(Outcome::Kind::named) && !outcome.readBack) tracks.push_back(track);
    return tracks;
}

bool RunResult::allConfirmed() const {
    if (stopped) return false;
    for (const auto& [track, outcome] : outcomes)
        if (!outcome.confirmed() && !outcome.is(Outcome::Kind::noneInView)) return false;
    return true;
}

std::string RunResult::summary() const {
    if (outcomes.empty() && !stopped) return "No track was given, so no region was named.";
    std::vector<std::string> sentences;
    if (stopped) sentences.push_back(*stopped);

    const auto confirmed = confirmedTracks();
    const auto unconfirmed = unconfirmedTracks();
    std::vector<int64_t> untouched;
    int64_t withoutRegions = 0;
    std::vector<std::string> failures;
    for (const auto& [track, outcome] : outcomes) {
        switch (outcome.kind) {
            case Outcome::Kind::noneInView:
                ++withoutRegions;
                break;
            case Outcome::Kind::stopped:
                untouched.push_back(track);
                break;
            case Outcome::Kind::notSelectable:
            case Outcome::Kind::mismatch:
            case Outcome::Kind::commandNotFound:
                failures.push_back(outcome.describe(track));
                break;
            case Outcome::Kind::named:
                break;
        }
    }

    if (!confirmed.empty())
        sentences.push_back(
            fmt::format("Named the regions of {} track(s) after their track, each read back.", confirmed.size()));
    if (!unconfirmed.empty())
        sentences.push_back(
            fmt::format("Asked Logic to name the regions of {} after their track; their names were not read back.",
                        trackList(unconfirmed)));
    if (confirmed.empty() && unconfirmed.empty() && !stopped) sentences.push_back("No region was named.");
    if (withoutRegions > 0) sentences.push_back(fmt::format("{} track(s) had no region in view.", withoutRegions));
    for (auto& failure : failures) sentences.push_back(std::move(failure));
    if (!untouched.empty()) sentences.push_back(fmt::format("The regions of {} were not named.", trackList(untouched)));
    return fmt::format("{}", fmt::join(sentences, " "));
}

Outcome checkNames(int64_t track, const std::string& wanted, const std::vector<LogicRegions::Region>& regions) {
    std::vector<std::string> read;
    bool allWanted = true;
    for (const auto& region : regions) {
        if (region.trackNumber != track) continue;
        read.push_back(region.name);
        allWanted = allWanted && region.name == wanted;
    }
    if (read.empty()) return Outcome::noneInView();
    if (allWanted) return Outcome::named(static_cast<int64_t>(read.size()));
    return Outcome::mismatch(wanted, std::move(read));
}

Outcome nameTrack(int64_t track, const std::string& wanted, int32_t pid) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    const auto regions = LogicRegions::read(pid);
    if (checkNames(track, wanted, regions).is(Outcome::Kind::noneInView)) return Outcome::noneInView();

    if (auto message = selectTrackRegions(track, pid)) {
        if (isStop(*message)) return Outcome::stopped(std::move(*message));
        return Outcome::notSelectable(std::move(*message));
    }
    if (auto stop = stillOrWhy()) return Outcome::stopped(std::move(*stop));
    const auto item = findTracksAreaCommand(pid, namingTitles);
    if (!item) return Outcome::commandNotFound();
    pressTracksAreaCommand(*item);

    auto last = Outcome::noneInView();
    for (int read = 0; read < nameReads; ++read) {
        pause(nameReadPauseSeconds);
        last = checkNames(track, wanted, LogicRegions::read(pid));
        if (last.is(Outcome::Kind::named)) return last;
    }
    return last;
}

RunResult run(const WantedNames& wanted, int32_t pid) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    RunResult result;
    if (wanted.empty()) return result;

    const auto regions = LogicRegions::read(pid);
    TrackSet inView;
    for (const auto& region : regions) inView.insert(region.trackNumber);

    TrackSet pending;
    for (const auto& [track, name] : wanted) {
        if (inView.contains(track))
            pending.insert(track);
        else
            result.outcomes[track] = Outcome::noneInView();
    }

    const auto stopAll = [&](std::string sentence) {
        for (const auto track : pending) result.outcomes[track] = Outcome::stopped(sentence);
        result.stopped = std::move(sentence);
        return result;
    };

    if (pending.size() >= 2) {
        // One selection and one press for every track in view; a selection
        // or command that cannot be had leaves the work to the pass below.
        bool shared = true;
        if (auto message = selectRegions(pending, pid)) {
            if (isStop(*message)) return stopAll(std::move(*message));
            shared = false;
        }
        if (shared) {
            if (auto stop = stillOrWhy()) return stopAll(std::move(*stop));
            if (const auto item = findTracksAreaCommand(pid, namingTitles)) {
                pressTracksAreaCommand(*item);
                result.presses = 1;
            } else {
                shared = false;
            }
        }
        if (shared && Verify::isOn()) {
            for (int read = 0; read < nameReads && !pending.empty(); ++read) {
                pause(nameReadPauseSeconds);
                const auto now = LogicRegions::read(pid);
                for (auto it = pending.begin(); it != pending.end();) {
                    auto outcome = checkNames(*it, wanted.at(*it), now);
                    if (outcome.is(Outcome::Kind::named)) {
                        result.outcomes[*it] = std::move(outcome);
                        it = pending.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        } else if (shared) {
            // Without read-back nobody waits for Logic: what the one read
            // made now shows is all that is known.
            const auto now = LogicRegions::read(pid);
            for (const auto track : pending) {
                const auto outcome = checkNames(track, wanted.at(track), now);
                const auto count = static_cast<int64_t>(LogicRegionNaming::regionsOfTracks(now, {track}).size());
                result.outcomes[track] = Outcome::named(count, outcome.is(Outcome::Kind::named));
            }
            pending.clear();
        }
    }

    // Whatever the shared press did not name, one track at a time.
    while (!pending.empty()) {
        const auto track = *pending.begin();
        if (DriveStop::isPressed()) return stopAll(std::string(DriveStop::message));
        auto outcome = nameTrack(track, wanted.at(track), pid);
        if (outcome.is(Outcome::Kind::stopped)) return stopAll(outcome.message);
        if (outcome.followsPress()) ++result.presses;
        result.outcomes[track] = std::move(outcome);
        pending.erase(pending.begin());
    }
    return result;
}

}  // namespace tavrel::LogicRegionNaming
