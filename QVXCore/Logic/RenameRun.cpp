#include "QVXCore/Logic/RenameRun.h"

#include "QVXCore/Logic/Verify.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tavrel {

RenameRun::RenameRun(std::vector<RenameOutcome> outcomes, int64_t applied, bool halted,
                     std::optional<std::string> haltReason, std::vector<RenameRequest> notAttempted,
                     double elapsedSeconds)
    : outcomes(std::move(outcomes)),
      applied(applied),
      halted(halted),
      haltReason(std::move(haltReason)),
      notAttempted(std::move(notAttempted)),
      elapsedSeconds(elapsedSeconds) {}

std::vector<RenameOutcome> RenameRun::failures() const {
    std::vector<RenameOutcome> result;
    for (const auto& outcome : outcomes)
        if (!outcome.succeeded()) result.push_back(outcome);
    return result;
}

std::vector<RenameOutcome> RenameRun::skipped() const {
    std::vector<RenameOutcome> result;
    for (const auto& outcome : outcomes)
        if (!outcome.succeeded() && outcome.skippable) result.push_back(outcome);
    return result;
}

std::map<int, std::string> RenameRun::namesNow() const {
    using Kind = RenameOutcome::Result::Kind;
    std::map<int, std::string> names;
    for (const auto& outcome : outcomes) {
        const auto& request = outcome.request;
        if (outcome.result.is(Kind::renamed))
            names[request.trackNumber] = request.newName;
        else if (outcome.result.is(Kind::failedVerification) &&
                 outcome.result.actual != RenameOutcome::rowDisappeared)
            names[request.trackNumber] = outcome.result.actual;
        else
            names[request.trackNumber] = outcome.nameBefore.value_or(request.expectedCurrentName);
    }
    return names;
}

std::string RenameRun::failureLine(const RenameOutcome& outcome) {
    using Kind = RenameOutcome::Result::Kind;
    const int number = outcome.request.trackNumber;
    switch (outcome.result.kind) {
        case Kind::failedVerification:
            return fmt::format("track {} \u2014 asked \"{}\", it reads \"{}\".", number, outcome.result.expected,
                               outcome.result.actual);
        case Kind::refused:
            return fmt::format("track {} \u2014 {}", number, outcome.result.text);
        case Kind::collateralChange:
        case Kind::renamed:
            break;
    }
    return fmt::format("track {}.", number);
}

namespace {

// How many of the counted renames were only written, never seen again. A
// rename counts as read back only when its own outcome says so.
int64_t writtenOnly(const std::vector<RenameOutcome>& outcomes) {
    return std::count_if(outcomes.begin(), outcomes.end(),
                         [](const RenameOutcome& o) { return o.succeeded() && !o.readBack; });
}

// ", written (not read back)" for the count sentence, or the part of it.
std::string writtenClause(int64_t unread, int64_t applied) {
    if (unread <= 0 || applied <= 0) return {};
    if (unread >= applied) return fmt::format(", {}", RenameOutcome::writtenNotReadBack);
    return fmt::format(", {} of them {}", unread, RenameOutcome::writtenNotReadBack);
}

}  // namespace

std::string RenameRun::summary() const {
    const int64_t unread = writtenOnly(outcomes);
    std::string text;
    if (halted) {
        // A halt reason that already names the renames left unread (Esc
        // before the check at the end) is not repeated.
        const bool reasonSaysSo = haltReason && haltReason->find("not read back") != std::string::npos;
        text = fmt::format("Stopped after {} rename(s){}. {}", applied,
                           reasonSaysSo ? std::string{} : writtenClause(unread, applied), haltReason.value_or(""));
        if (!notAttempted.empty()) text += fmt::format(" {} change(s) were not applied.", notAttempted.size());
    } else {
        text = fmt::format("Renamed {} track(s){}.", applied, writtenClause(unread, applied));
        if (Verify::isOn() && applied > 0 && unread == 0) text += " Every one was read back and matched.";
    }

    const auto failed = failures();
    if (!failed.empty()) {
        text += " Not renamed";
        if (triedTwice) text += " (tried twice)";
        text += ", the rest went on: ";
        const std::size_t shown = std::min(failed.size(), shownFailures);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) text += ' ';
            text += failureLine(failed[i]);
        }
        if (failed.size() > shownFailures)
            text += fmt::format(" \u2026and {} more.", failed.size() - shownFailures);
    }

    if (!notes.empty()) {
        for (const auto& note : notes) {
            text += ' ';
            text += note;
        }
    }
    return text;
}

}  // namespace tavrel
