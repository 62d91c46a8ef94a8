#include "QVXCore/Export/ExportScheduleGate.h"

#include "QVXCore/Support/Text.h"

namespace tavrel::ExportScheduleGate {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

std::optional<DAWKind> daw(const ExportSchedule& schedule) {
    std::optional<DAWKind> kind;
    for (const auto& project : schedule.projects) {
        const auto ext = Text::lowercased(project.extension().string());
        std::optional<DAWKind> one;
        if (ext == ".logicx") one = DAWKind::logic;
        if (ext == ".als") one = DAWKind::ableton;
        if (ext == ".ptx") one = DAWKind::proTools;
        if (!one || (kind && *kind != *one)) return std::nullopt;
        kind = one;
    }
    return kind;
}

std::optional<std::string> folderProblem(const Mac& mac, bool runNow) {
    if (!mac.refused.empty())
        return "macOS doesn't let Tavrel into " + joined(mac.refused) +
               ". Allow it in System Settings › Privacy & Security › Files & Folders.";
    if (runNow) return std::nullopt;
    if (!mac.accessibility) return "Accessibility is off. Open Tavrel and switch it on.";
    if (mac.placesFound && mac.undecided.empty()) {
        if (mac.destinationWritable) return std::nullopt;
        return "The export folder can't be written to. Choose another on the export page.";
    }
    std::string sentence = "Open Tavrel and press “find your projects” first";
    if (!mac.undecided.empty()) sentence += " (" + joined(mac.undecided) + ")";
    return sentence + ", so macOS asks while you're there.";
}

Decision decide(const ExportSchedule& schedule, const Mac& mac, bool runNow) {
    const auto kind = daw(schedule);
    if (!kind) return Skip{"Logic projects and Pro Tools sessions go in separate schedules."};
    if (*kind == DAWKind::ableton) return Skip{"Live exports the set open in it, so it can't be scheduled yet."};
    if (auto problem = folderProblem(mac, runNow)) return Wait{std::move(*problem)};
    if (!mac.missing.empty()) return Skip{"Not found: " + joined(mac.missing) + ". Moved or renamed?"};
    if (mac.busy) return Wait{"Tavrel is busy with another job."};
    const bool stillHere = !runNow && mac.idle < idleNeeded;
    if (*kind == DAWKind::proTools) {
        const auto& rule = schedule.when.rule;
        const bool waitsForAway = std::holds_alternative<ExportSchedule::Repeat::Away>(rule) ||
                                  std::holds_alternative<ExportSchedule::Repeat::OnClose>(rule);
        if (waitsForAway && stillHere) return Wait{"Starts once you step away from the Mac."};
        return Run{};
    }
    if (!mac.accessibility) return Wait{"Accessibility is off — switch it on in Settings."};
    if (mac.screenLocked) return Wait{"The screen is locked. Logic can't be used until it's unlocked."};
    if (stillHere) return Wait{"Starts once the Mac has been left alone for 5 minutes."};
    if (!mac.unsaved.empty()) return SaveFirst{mac.unsaved};
    return Run{};
}

double idleSeconds(platform::UserSession& session) { return session.secondsSinceLastInput().value_or(0.0); }

}  // namespace tavrel::ExportScheduleGate
