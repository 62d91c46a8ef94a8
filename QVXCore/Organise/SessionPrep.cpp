#include "QVXCore/Organise/SessionPrep.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/Verify.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::SessionPrep {

namespace {

constexpr std::array<std::string_view, 5> stepRaw{"save", "rename", "bounce", "organize", "export"};

using namespace Sentences;

// The working state of one run; never shared.
class Run {
public:
    Run(const Plan& plan, Environment& environment, const StatusCallback& onStatus)
        : plan_(plan), env_(environment), onStatus_(onStatus) {
        for (const auto step : allSteps) outcome_.statuses[step] = Status::waiting();
    }

    Outcome go() {
        start(Step::save);
        if (!env_.saveFirst()) return stop(Step::save, std::string(saveFailed), {});
        finish(Step::save, Status::done(std::string(saved)));
        env_.beginTrackListCaching();
        cachingBegun_ = true;
        names_ = plan_.names;
        colouring_ = plan_.colouring;
        folders_ = plan_.folders;

        if (!renameStep()) return outcome_;
        if (!bounceStep()) return outcome_;
        if (!organiseStep()) return outcome_;
        exportStep();
        return outcome_;
    }

private:
    // --- Marking steps ---

    void start(Step step) {
        outcome_.statuses[step] = Status::running();
        started_[step] = platform::clock().monotonicNow();
        announce(step);
    }

    void finish(Step step, Status status) {
        outcome_.statuses[step] = std::move(status);
        if (const auto it = started_.find(step); it != started_.end())
            outcome_.seconds[step] = platform::Seconds(platform::clock().monotonicNow() - it->second).count();
        announce(step);
    }

    void announce(Step step) {
        if (onStatus_) onStatus_(step, outcome_.statuses[step]);
    }

    // Ends the run at the step; every later step is skipped.
    Outcome stop(Step step, std::string text, std::vector<std::string> details) {
        if (DriveStop::wasPressed() && !text.starts_with(escPrefix)) text = fmt::format("{} {}", escPrefix, text);
        finish(step, Status::stopped(std::move(text)));
        outcome_.stoppedAt = step;
        if (!details.empty()) outcome_.details[step] = std::move(details);
        for (const auto later : allSteps)
            if (later > step) finish(later, Status::skipped(std::string(notRun)));
        end();
        return outcome_;
    }

    void end() {
        if (cachingBegun_) env_.endTrackListCaching();
        cachingBegun_ = false;
    }

    // True when Esc stopped the step before it began.
    bool escStopped(Step step, std::string_view text = escBeforeStep, std::vector<std::string> details = {}) {
        if (!DriveStop::wasPressed()) return false;
        stop(step, std::string(text), std::move(details));
        return true;
    }

    // --- Steps; false ends the run ---

    bool renameStep() {
        if (plan_.renames.empty()) {
            finish(Step::rename, Status::skipped(std::string(nothingToRename)));
            return true;
        }
        if (escStopped(Step::rename)) return false;
        start(Step::rename);
        auto report = env_.rename(plan_.renames, plan_.nameRegions);
        if (!report.ok) return stop(Step::rename, report.summary, report.details), false;
        for (const auto& request : plan_.renames) {
            std::string name = request.newName;
            if (report.namesNow)
                if (const auto it = report.namesNow->find(request.trackNumber); it != report.namesNow->end())
                    name = it->second;
            names_[request.trackNumber] = std::move(name);
        }
        outcome_.namesAfter = names_;
        outcome_.details[Step::rename] = report.details;
        finish(Step::rename, Status::done(report.summary));
        return true;
    }

    bool bounceStep() {
        if (plan_.bounce.empty()) {
            finish(Step::bounce, Status::skipped(std::string(noMIDITracks)));
            return true;
        }
        if (escStopped(Step::bounce)) return false;
        start(Step::bounce);
        std::vector<std::string> tracks;
        for (const int number : plan_.bounce)
            if (const auto it = names_.find(number); it != names_.end()) tracks.push_back(it->second);
        if (tracks.size() < plan_.bounce.size()) return stop(Step::bounce, std::string(bounceTrackGone), {}), false;

        env_.restoreTrackList();
        auto report = env_.bounce(tracks, plan_.bounceSpec);
        outcome_.filesWritten.insert(outcome_.filesWritten.end(), report.filesWritten.begin(),
                                     report.filesWritten.end());
        if (!report.ok) return stop(Step::bounce, report.summary, report.details), false;
        if (plan_.bounceSpec.bouncesRegionsOnly() && (colouring_ || !folders_.empty()) && !findTracksAgain())
            return stop(Step::bounce, std::string(regionsNotFoundAgain), {}), false;
        outcome_.details[Step::bounce] = report.details;
        finish(Step::bounce, Status::done(report.summary));
        return true;
    }

    // A regions-only bounce adds tracks, so numbers move; names stay. Maps
    // every planned number to its track's new number by exact name.
    bool findTracksAgain() {
        std::set<int> wanted;
        if (colouring_) {
            for (const auto& [number, role] : colouring_->roles) wanted.insert(number);
            wanted.insert(colouring_->stacks.begin(), colouring_->stacks.end());
        }
        for (const auto& folder : folders_) wanted.insert(folder.members.begin(), folder.members.end());

        const auto scan = env_.readTrackNames();
        if (!scan || scan->failure) return false;
        std::map<std::string, std::vector<int>> byName;
        for (const auto& track : scan->tracks) byName[track.name].push_back(track.trackNumber);

        std::map<int, int> moved;  // old number → new number
        for (const auto& [number, name] : names_) {
            if (!wanted.contains(number)) continue;
            const auto it = byName.find(name);
            if (it == byName.end() || it->second.size() != 1) return false;
            moved[number] = it->second.front();
        }

        names_.clear();
        for (const auto& track : scan->tracks) names_[track.trackNumber] = track.name;
        if (colouring_) {
            std::map<int, TrackRole> roles;
            for (const auto& [number, role] : colouring_->roles)
                if (const auto it = moved.find(number); it != moved.end()) roles.insert_or_assign(it->second, role);
            std::map<int, int> colours;
            for (const auto& [number, colour] : colouring_->colours)
                if (const auto it = moved.find(number); it != moved.end()) colours[it->second] = colour;
            std::set<int> stacks;
            for (const int number : colouring_->stacks)
                if (const auto it = moved.find(number); it != moved.end()) stacks.insert(it->second);
            colouring_->roles = std::move(roles);
            colouring_->colours = std::move(colours);
            colouring_->stacks = std::move(stacks);
            colouring_->members.reset();
        }
        for (auto& folder : folders_)
            for (int& member : folder.members) {
                // A member that had no name before has none now either: the
                // organise step reports it as gone.
                const auto it = moved.find(member);
                member = it == moved.end() ? noTrack : it->second;
            }
        return true;
    }

    bool organiseStep() {
        if (!colouring_ && folders_.empty()) {
            finish(Step::organize, Status::skipped(std::string(nothingToOrganise)));
            return true;
        }
        if (escStopped(Step::organize)) return false;
        start(Step::organize);

        std::vector<FolderGroup> groups;
        for (const auto& folder : folders_) {
            FolderGroup group{folder.name, folder.family, {}};
            for (const int member : folder.members) {
                const auto it = names_.find(member);
                if (it == names_.end())
                    return stop(Step::organize,
                                fmt::format("A track planned for \"{}\" is no longer in the session.", folder.name),
                                {}),
                           false;
                group.members.push_back(it->second);
            }
            groups.push_back(std::move(group));
        }

        std::vector<std::string> summaries;
        std::vector<std::string> details;
        if (colouring_) {
            std::vector<LiveTrack> tracks;
            for (const auto& [number, name] : names_) {
                LiveTrack track(number, name, colouring_->stacks.contains(number), false, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt);
                if (const auto it = colouring_->colours.find(number); it != colouring_->colours.end())
                    track.color = it->second;
                tracks.push_back(std::move(track));
            }
            auto report = env_.colour(tracks, colouring_->roles, colouring_->kinds, colouring_->members);
            if (!report.ok) return stop(Step::organize, report.summary, report.details), false;
            summaries.push_back(report.summary);
            details.insert(details.end(), report.details.begin(), report.details.end());
        }

        if (!groups.empty()) {
            if (escStopped(Step::organize, colouring_ ? escBeforeGroupingColoured : escBeforeGrouping,
                           colouring_ ? details : std::vector<std::string>{}))
                return false;
            env_.restoreTrackList();
            auto report = env_.organize(groups, plan_.stackKind,
                                        colouring_ ? std::optional(colouring_->kinds) : std::nullopt,
                                        plan_.ownColours);
            if (!report.ok) {
                details.insert(details.end(), report.details.begin(), report.details.end());
                return stop(Step::organize, report.summary, std::move(details)), false;
            }
            summaries.push_back(report.summary);
            details.insert(details.end(), report.details.begin(), report.details.end());
        }

        outcome_.details[Step::organize] = std::move(details);
        std::string summary;
        for (const auto& part : summaries) summary += (summary.empty() ? "" : " ") + part;
        finish(Step::organize, Status::done(std::move(summary)));
        return true;
    }

    void exportStep() {
        if (!plan_.exportSpec) {
            finish(Step::exportStems, Status::skipped(std::string(exportNotChosen)));
            end();
            return;
        }
        if (escStopped(Step::exportStems)) return;
        start(Step::exportStems);
        const auto scan = env_.readTrackNames();
        if (!scan || scan->failure) {
            stop(Step::exportStems, std::string(listNotReadAgain), {});
            return;
        }
        std::vector<std::string> all, withRegions, stacks;
        for (const auto& track : scan->tracks) {
            all.push_back(track.name);
            if (scan->tracksWithRegions.contains(track.trackNumber)) withRegions.push_back(track.name);
            if (track.isFolder) stacks.push_back(track.name);
        }
        auto report = env_.exportStems(*plan_.exportSpec, plan_.exportParent, all, withRegions, stacks);
        outcome_.exportFolder = report.folder;
        if (!report.ok) {
            stop(Step::exportStems, report.summary, report.details);
            return;
        }
        outcome_.details[Step::exportStems] = report.details;
        finish(Step::exportStems, Status::done(report.summary));
        end();
    }

    static constexpr int noTrack = -1;

    const Plan& plan_;
    Environment& env_;
    const StatusCallback& onStatus_;
    Outcome outcome_;
    std::map<Step, platform::MonoTime> started_;
    bool cachingBegun_ = false;
    std::map<int, std::string> names_;
    std::optional<Colouring> colouring_;
    std::vector<PlannedFolder> folders_;
};

}  // namespace

std::string_view rawValue(Step step) { return stepRaw[static_cast<std::size_t>(step)]; }

std::optional<Step> stepFromRawValue(std::string_view raw) {
    for (const auto step : allSteps)
        if (rawValue(step) == raw) return step;
    return std::nullopt;
}

bool Plan::isEmpty() const {
    return renames.empty() && bounce.empty() && !colouring && folders.empty() && !exportSpec;
}

std::string Outcome::summary() const {
    if (stoppedAt) {
        const auto it = statuses.find(*stoppedAt);
        if (it != statuses.end() && it->second.kind == Status::Case::stopped)
            return fmt::format("Stopped at {}: {}", rawValue(*stoppedAt), it->second.text);
    }
    return std::string(Verify::isOn() ? tidiedChecked : tidied);
}

Outcome run(const Plan& plan, Environment& environment, const StatusCallback& onStatus) {
    return Run(plan, environment, onStatus).go();
}

Report bounceReport(const std::vector<BounceStep>& steps, bool halted, std::string summary,
                    std::vector<std::string> filesWritten, const std::vector<std::string>& answered) {
    std::vector<std::string> details = answered;
    for (const auto& step : steps)
        if (step.note) details.push_back(fmt::format("{}: {}", step.track, *step.note));
    if (!halted) {
        const auto lost = std::find_if(steps.begin(), steps.end(), [](const BounceStep& s) { return !s.nameKept; });
        if (lost != steps.end())
            return Report(false, fmt::format("\"{}\" was bounced but did not get its name back.", lost->track),
                          std::move(details), std::move(filesWritten));
    }
    return Report(!halted, std::move(summary), std::move(details), std::move(filesWritten));
}

Report organizeReport(const std::vector<OrganizeStep>& steps, bool halted, std::string summary) {
    std::vector<std::string> details;
    for (const auto& step : steps)
        if (step.note) details.push_back(fmt::format("{}: {}", step.group, *step.note));
    if (!halted) {
        const auto unnamed = std::find_if(steps.begin(), steps.end(), [](const OrganizeStep& s) { return !s.renamed; });
        if (unnamed != steps.end())
            return Report(false, fmt::format("The folder for \"{}\" was made but not named.", unnamed->group),
                          std::move(details));
    }
    return Report(!halted, std::move(summary), std::move(details));
}

}  // namespace tavrel::SessionPrep
