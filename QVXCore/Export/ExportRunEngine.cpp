#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Delivery/ExportSheet.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRunProject.h"

#include <algorithm>
#include <memory>
#include <set>

namespace tavrel::ExportRun {

namespace detail {

namespace {

const std::string escText(DriveStop::message);

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

ProjectRun::ProjectRun(const Plan& plan, Environment& environment, RunControl& control, int index,
                       std::optional<URL> url, const StatusCallback& onStatus)
    : plan_(plan), env_(environment), control_(control), index_(index), url_(std::move(url)), onStatus_(onStatus) {}

void ProjectRun::setStatus(Step step, Status status) {
    outcome_.statuses[step] = status;
    if (onStatus_) onStatus_(index_, step, status);
}

void ProjectRun::stopAt(Step step, std::string sentence, const std::vector<std::string>& lines) {
    if (DriveStop::isPressed() && !sentence.starts_with(escText)) sentence = escText + " " + sentence;
    setStatus(step, Status::stopped(std::move(sentence)));
    outcome_.stoppedAt = step;
    if (!lines.empty()) outcome_.details[step] = lines;
    for (const auto later : allSteps)
        if (later > step) setStatus(later, Status::skipped(std::string(notRun)));
}

void ProjectRun::addWarnings(Step step, const std::vector<std::string>& lines) {
    const auto before = outcome_.warnings;
    auto& details = outcome_.details[step];
    for (const auto& line : lines) {
        const std::string prefixed = line.starts_with(warningPrefix) ? line : std::string(warningPrefix) + line;
        if (std::find(before.begin(), before.end(), prefixed) == before.end()) outcome_.warnings.push_back(prefixed);
        details.push_back(prefixed);
    }
}

bool ProjectRun::goOnBefore(Step step) {
    if (control_.waitWhilePaused()) return true;
    stopAt(step, escText);
    return false;
}

void ProjectRun::setUp() {
    if (url_) {
        outcome_.name = url_->stem().string();
    } else {
        const auto front = env_.front();
        if (front.name) {
            outcome_.name = *front.name;
        } else {
            outcome_.name = env_.documentWord();
            if (!outcome_.name.empty()) outcome_.name[0] = static_cast<char>(std::toupper(outcome_.name[0]));
        }
    }
    outcome_.project = url_;
    for (const auto step : allSteps) outcome_.statuses[step] = Status::waiting();
    daw_ = env_.dawName();
    word_ = env_.documentWord();
    setStatus(Step::open, Status::running());
    front_ = env_.front();
}

void ProjectRun::openStep() {
    if (!url_) {
        if (!front_.url) {
            if (front_.name)
                stopAt(Step::open, "\u201C" + *front_.name + "\u201D in " + daw_ +
                                       " has never been saved. Save it first, then run again.");
            else
                stopAt(Step::open, daw_ + " has no " + word_ + " open.");
            return;
        }
        setStatus(Step::open, Status::skipped("The " + word_ + " open in " + daw_ + "."));
        openedHere_ = false;
        clean_ = front_.edited == false;
        return;
    }
    const bool same = resolvedFilePath(*url_, front_.url);
    std::string text;
    if (same && front_.edited == true) {
        if (plan_.changesProject()) {
            stopAt(Step::open, "It is open in " + daw_ + " with unsaved changes, and this export changes the " + word_ +
                                   ". Save it first, then run again.");
            return;
        }
        text = "Already open in " + daw_ + " \u2014 exported as it is now, unsaved changes included.";
    } else if (same) {
        text = "Already open in " + daw_ + ".";
    } else if (front_.edited == true || front_.otherUnsaved) {
        stopAt(Step::open, daw_ + " has a " + word_ +
                               " with unsaved changes open. Opening another would ask about it \u2014 save or close "
                               "it first.");
        return;
    } else {
        const auto report = env_.open(*url_);
        if (!report.ok) {
            // A project that opened after all is closed again when finished.
            openedHere_ = resolvedFilePath(*url_, env_.front().url);
            stopAt(Step::open, report.summary, report.details);
            return;
        }
        openedHere_ = true;
        openDetails_ = report.details;
        clean_ = false;
        std::vector<std::string> parts{"Opened in " + daw_ + "."};
        parts.insert(parts.end(), report.details.begin(), report.details.end());
        setStatus(Step::open, Status::done(joined(parts, " ")));
        return;
    }
    openedHere_ = false;
    clean_ = front_.edited == false;
    setStatus(Step::open, Status::done(text));
}

void ProjectRun::saveStep() {
    if (!plan_.changesProject()) {
        setStatus(Step::save, Status::skipped("Nothing to save."));
        return;
    }
    setStatus(Step::save, Status::running());
    if (env_.save()) {
        setStatus(Step::save, Status::done("Saved. This is the version to go back to."));
        return;
    }
    const auto note = env_.runNote();
    const std::string sentence = note ? *note + " " : daw_ + " did not confirm the save. ";
    stopAt(Step::save, sentence + "Nothing was changed.");
}

void ProjectRun::groupStep() {
    if (!plan_.groupsLooseTracks()) {
        setStatus(Step::group, Status::skipped(std::string(notChosen)));
        return;
    }
    setStatus(Step::group, Status::running());
    const auto report = env_.groupLooseTracks();
    if (!report.ok) {
        stopAt(Step::group, report.summary, report.details);
        return;
    }
    setStatus(Step::group, Status::done(report.summary));
}

void ProjectRun::closeStep() {
    const bool leaveOpen = url_ ? (!clean_ && !openedHere_) : !clean_;
    if (leaveOpen) {
        setStatus(Step::close, Status::skipped(front_.edited == true
                                                   ? "It has unsaved changes \u2014 it stays open, nothing saved."
                                                   : "Stays open in " + daw_ + "."));
        return;
    }
    setStatus(Step::close, Status::running());
    const bool saveFirst = plan_.changesProject() && plan_.afterPrinting == AfterPrinting::keepPrinted;
    const auto report = env_.close(saveFirst);
    if (!report.ok) {
        std::vector<std::string> lines{outcome_.name + " was not closed: " + report.summary};
        lines.insert(lines.end(), report.details.begin(), report.details.end());
        addWarnings(Step::close, lines);
        setStatus(Step::close, Status::done("Not closed \u2014 still open in " + daw_ + "."));
        return;
    }
    if (daw_.find("Live") != std::string::npos)
        setStatus(Step::close, Status::done(report.summary));
    else if (saveFirst)
        setStatus(Step::close, Status::done("Saved with the printed tracks, then closed."));
    else
        setStatus(Step::close, Status::done("Closed without saving \u2014 the project on disk is exactly as it was."));
}

std::optional<URL> ProjectRun::deliveryFolder() const {
    return outcome_.stemsFolder ? outcome_.stemsFolder : outcome_.masterFolder;
}

void ProjectRun::finish() {
    if (stopped() && openedHere_ && url_ && !DriveStop::isPressed()) {
        const auto report = env_.close(false);
        if (report.ok)
            setStatus(Step::close, Status::done("Closed without saving \u2014 it stopped, so nothing in it was kept."));
        else
            setStatus(Step::close, Status::skipped("Left open: " + report.summary));
    }
    const auto folder = deliveryFolder();
    if (!folder) return;
    ExportSheet::Project sheet;
    sheet.name = outcome_.name;
    sheet.daw = daw_;
    sheet.finished = !stopped();
    if (stopped()) {
        const auto& status = outcome_.statuses[*outcome_.stoppedAt];
        if (status.kind == Status::Case::stopped) {
            const auto lines = outcome_.details.find(*outcome_.stoppedAt);
            sheet.stopped = ExportSheet::Stop{std::string(title(*outcome_.stoppedAt)), status.text,
                                              lines == outcome_.details.end() ? std::vector<std::string>{}
                                                                              : lines->second};
        }
    }
    sheet.checks = outcome_.checks;
    sheet.files = outcome_.measured;
    sheet.asks = outcome_.asks;
    if (plan_.target) sheet.asker = std::string(plan_.target->receivers());
    sheet.warnings = outcome_.warnings;
    const auto& mixes = outcome_.statuses[Step::mixes];
    if (mixes.kind == Status::Case::done) sheet.mixes = {mixes.text};
    sheet.leftOut = outcome_.leftOutLines;
    sheet.date = platform::clock().now();
    outcome_.sheet = ExportSheet::write(sheet, *folder);
}

SessionOutcome ProjectRun::run() {
    setUp();
    openStep();
    const auto steps = [&] {
        if (stopped()) return;
        if (!control_.waitWhilePaused()) {
            stopAt(Step::save, escText + " Nothing after opening was done.");
            return;
        }
        saveStep();
        if (stopped() || !goOnBefore(Step::group)) return;
        groupStep();
        if (stopped() || !goOnBefore(Step::stems)) return;
        stemsStep();
        if (stopped() || !goOnBefore(Step::master)) return;
        masterStep();
        if (stopped() || !goOnBefore(Step::mixes)) return;
        mixesStep();
        if (stopped()) return;
        checksAfterMixes();
        closeStep();
    };
    steps();
    finish();
    return std::move(outcome_);
}

std::string softWords(std::string summary) {
    const auto replaceAll = [&](std::string_view from, std::string_view to) {
        for (auto at = summary.find(from); at != std::string::npos; at = summary.find(from, at + to.size()))
            summary.replace(at, from.size(), to);
    };
    replaceAll("check(s) did not pass", "note(s), in the report");
    replaceAll("did not pass", "noted");
    return summary;
}

}  // namespace detail

Outcome run(const Plan& plan, Environment& environment, RunControl* control, const ProjectCallback& onProject,
            const StatusCallback& onStatus) {
    std::unique_ptr<RunControl> own;
    if (!control || (control->currentOrder().empty() && !plan.projects.empty())) {
        own = std::make_unique<RunControl>(plan.projects);
        control = own.get();
    }
    int index = -1;
    std::set<URL> taken;
    Outcome outcome;
    bool stoppedByUser = false;
    while (true) {
        ++index;
        std::optional<URL> url;
        if (!plan.projects.empty()) {
            if (index >= 1 && !control->waitWhilePaused()) {
                stoppedByUser = true;
                break;
            }
            url = control->nextProject(taken);
            if (!url) break;
            taken.insert(*url);
            if (onProject) onProject(index, *url);
        } else if (index > 0) {
            break;
        }
        detail::ProjectRun project(plan, environment, *control, index, url, onStatus);
        outcome.sessions.push_back(project.run());
        if (outcome.sessions.back().stoppedAt && DriveStop::isPressed()) {
            stoppedByUser = true;
            break;
        }
    }
    for (const auto& url : control->currentOrder()) {
        if (taken.contains(url)) continue;
        if (control->isLeftOut(url))
            outcome.leftOut.push_back(url);
        else if (stoppedByUser)
            outcome.notAttempted.push_back(url);
    }
    return outcome;
}

}  // namespace tavrel::ExportRun
