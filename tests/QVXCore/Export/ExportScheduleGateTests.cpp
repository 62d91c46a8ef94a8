#include "QVXCore/Export/ExportScheduleGate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace ExportScheduleGate;
using Repeat = ExportSchedule::Repeat;

ExportSchedule schedule(std::vector<std::filesystem::path> projects, Repeat when = Repeat{Repeat::Daily{21, 0}}) {
    return ExportSchedule{"5B0A5A52-8E0B-4C8E-9B1A-3D3B7C4A1E21", "Nightly", std::move(projects),
                          DeliveryTarget::mastering, std::move(when), true, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt};
}

// Ready in every way, left alone for ten minutes.
Mac ready() {
    Mac mac;
    mac.idle = 600;
    return mac;
}

std::string show(const Decision& d) {
    if (const auto* w = std::get_if<Wait>(&d)) return "wait: " + w->sentence;
    if (const auto* s = std::get_if<Skip>(&d)) return "skip: " + s->sentence;
    if (const auto* f = std::get_if<SaveFirst>(&d)) {
        std::string names;
        for (const auto& n : f->projects) names += n + ";";
        return "save first: " + names;
    }
    return "run";
}

TEST(ExportScheduleGate, Decisions) {
    const std::vector<std::filesystem::path> logic{"/m/A.logicx", "/m/B.LOGICX"};
    const std::vector<std::filesystem::path> proTools{"/m/S.ptx"};
    const Repeat away{Repeat::Away{platform::WallTime{}}};
    const Repeat onClose{Repeat::OnClose{}};
    const std::string lock = "The screen is locked. Logic can't be used until it's unlocked.";
    const std::string leftAlone = "Starts once the Mac has been left alone for 5 minutes.";
    const std::string stepAway = "Starts once you step away from the Mac.";
    const std::string refused =
        "macOS doesn't let Tavrel into Music, Desktop. Allow it in System Settings › Privacy & Security › Files & "
        "Folders.";
    struct Row {
        std::string what;
        ExportSchedule schedule;
        std::function<void(Mac&)> change;
        bool runNow;
        Decision expected;
    };
    const auto none = [](Mac&) {};
    const std::vector<Row> rows{
        {"Logic and Pro Tools mixed", schedule({"/m/A.logicx", "/m/S.ptx"}), none, false,
         Skip{"Logic projects and Pro Tools sessions go in separate schedules."}},
        {"unknown extension", schedule({"/m/A.logicx", "/m/notes.txt"}), none, true,
         Skip{"Logic projects and Pro Tools sessions go in separate schedules."}},
        {"no projects", schedule({}), none, true, Skip{"Logic projects and Pro Tools sessions go in separate schedules."}},
        {"Live sets", schedule({"/m/Set.als"}), none, true,
         Skip{"Live exports the set open in it, so it can't be scheduled yet."}},
        {"ready Logic", schedule(logic), none, false, ExportScheduleGate::Run{}},
        {"idle 299.9 waits", schedule(logic), [](Mac& m) { m.idle = 299.9; }, false, Wait{leftAlone}},
        {"idle 300 runs", schedule(logic), [](Mac& m) { m.idle = 300; }, false, ExportScheduleGate::Run{}},
        {"Logic, idle 10, by hand", schedule(logic), [](Mac& m) { m.idle = 10; }, true, ExportScheduleGate::Run{}},
        {"Logic away rule still waits for idleness", schedule(logic, away), [](Mac& m) { m.idle = 10; }, false,
         Wait{leftAlone}},
        {"Pro Tools daily, idle 10", schedule(proTools), [](Mac& m) { m.idle = 10; }, false, ExportScheduleGate::Run{}},
        {"Pro Tools away, idle 10", schedule(proTools, away), [](Mac& m) { m.idle = 10; }, false, Wait{stepAway}},
        {"Pro Tools on close, idle 10", schedule(proTools, onClose), [](Mac& m) { m.idle = 10; }, false,
         Wait{stepAway}},
        {"Pro Tools away by hand", schedule(proTools, away), [](Mac& m) { m.idle = 10; }, true, ExportScheduleGate::Run{}},
        {"refused folders, by hand", schedule(logic), [](Mac& m) { m.refused = {"Music", "Desktop"}; }, true,
         Wait{refused}},
        {"places not found", schedule(logic), [](Mac& m) { m.placesFound = false; }, false,
         Wait{"Open Tavrel and press “find your projects” first, so macOS asks while you're there."}},
        {"one folder undecided", schedule(logic), [](Mac& m) { m.undecided = {"Documents"}; }, false,
         Wait{"Open Tavrel and press “find your projects” first (Documents), so macOS asks while you're there."}},
        {"export folder not writable", schedule(logic), [](Mac& m) { m.destinationWritable = false; }, false,
         Wait{"The export folder can't be written to. Choose another on the export page."}},
        {"export folder not writable, by hand", schedule(logic), [](Mac& m) { m.destinationWritable = false; }, true,
         ExportScheduleGate::Run{}},
        {"missing before busy", schedule(logic),
         [](Mac& m) {
             m.missing = {"A", "B"};
             m.busy = true;
         },
         false, Skip{"Not found: A, B. Moved or renamed?"}},
        {"busy", schedule(proTools), [](Mac& m) { m.busy = true; }, true, Wait{"Tavrel is busy with another job."}},
        {"accessibility off", schedule(logic), [](Mac& m) { m.accessibility = false; }, false,
         Wait{"Accessibility is off. Open Tavrel and switch it on."}},
        {"accessibility off, by hand", schedule(logic), [](Mac& m) { m.accessibility = false; }, true,
         Wait{"Accessibility is off — switch it on in Settings."}},
        {"Logic locked, long idle", schedule(logic), [](Mac& m) { m.screenLocked = true; }, false, Wait{lock}},
        {"Logic locked, by hand", schedule(logic), [](Mac& m) { m.screenLocked = true; }, true, Wait{lock}},
        {"Pro Tools locked", schedule(proTools), [](Mac& m) { m.screenLocked = true; }, false, ExportScheduleGate::Run{}},
        {"Pro Tools unsaved", schedule(proTools), [](Mac& m) { m.unsaved = {"S"}; }, false, ExportScheduleGate::Run{}},
        {"Logic unsaved", schedule(logic), [](Mac& m) { m.unsaved = {"B", "A"}; }, false, SaveFirst{{"B", "A"}}},
    };
    for (const auto& row : rows) {
        Mac mac = ready();
        row.change(mac);
        EXPECT_EQ(show(decide(row.schedule, mac, row.runNow)), show(row.expected)) << row.what;
    }
}

TEST(ExportScheduleGate, DAWOfASchedule) {
    EXPECT_EQ(daw(schedule({"/m/A.LOGICX", "/m/B.logicx"})), DAWKind::logic);
    EXPECT_EQ(daw(schedule({"/m/S.ptx"})), DAWKind::proTools);
    EXPECT_EQ(daw(schedule({"/m/S.ptx", "/m/A.logicx"})), std::nullopt);
    EXPECT_EQ(daw(schedule({"/m/noextension"})), std::nullopt);
}

TEST(ExportScheduleGate, UnknownIdleCountsAsJustNow) {
    platform::ScopedManualClock clock;
    platform::MemoryUserSession session;
    EXPECT_EQ(idleSeconds(session), 0.0);
    session.setIdle(420.0);
    EXPECT_EQ(idleSeconds(session), 420.0);
}

}  // namespace
}  // namespace tavrel
