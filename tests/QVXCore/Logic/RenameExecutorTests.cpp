#include "QVXCore/Logic/RenameExecutor.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <algorithm>
#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using Kind = RenameOutcome::Result::Kind;
using Result = RenameOutcome::Result;

constexpr int32_t logicPid = 4242;

// A surface lent to the executor, which wants one it owns.
class LentSurface final : public TrackListSurface {
public:
    explicit LentSurface(TrackListSurface& inner) : inner_(inner) {}
    std::vector<ListRow> readRows() override { return inner_.readRows(); }
    bool page(PageDirection direction) override { return inner_.page(direction); }
    bool toggleFolder(int number) override { return inner_.toggleFolder(number); }
    bool toggleFolderWithOption(int number) override { return inner_.toggleFolderWithOption(number); }
    std::optional<std::string> undoTitle() override { return inner_.undoTitle(); }
    bool undo() override { return inner_.undo(); }
    void pause(double seconds) override { inner_.pause(seconds); }
    std::optional<int> firstRowNumber() override { return inner_.firstRowNumber(); }
    std::optional<bool> toggleHiddenTracks(bool shown) override { return inner_.toggleHiddenTracks(shown); }
    std::vector<ListRow> readRowsWithoutColours() override { return inner_.readRowsWithoutColours(); }

private:
    TrackListSurface& inner_;
};

// Logic's tracks area built by hand: the main window's "Tracks header" with
// one row per track on screen ("Track N “Name”"), each with a name field
// that opens an editor when focused. The editor commits on AXConfirm and
// Escape closes it. Knobs below make Logic misbehave one way at a time.
class HandLogic {
public:
    explicit HandLogic(MemoryAXSystem& ax) {
        app = ax.addApplication(logicPid);
        app->set("AXFrontmost", true);
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks");
        app->set("AXMainWindow", window->element());
        auto area = window->addChild(MemoryAXNode::make("AXScrollArea"));
        area->set("AXDescription", "Tracks");
        header = area->addChild(MemoryAXNode::make("AXGroup"));
        header->set("AXDescription", "Tracks header");
    }

    // Every track, by number; `shown` lists the rows on screen.
    std::map<int, std::string> names;
    std::vector<int> shown;

    // Knobs.
    AXError focusError = AXError::success;
    bool editorOpens = true;
    int editorOpensTimes = 1000;                  // how many focuses open one
    std::vector<std::string> editorShowsFirst;    // values of the first editors, then the track's name
    bool valueSettable = true;
    AXError valueError = AXError::success;
    AXError confirmError = AXError::success;
    double commitDelay = 0;                       // the row shows the name this long after the confirm
    std::function<void(int number, const std::string& value)> onCommit;  // replaces the plain rename

    // Records.
    int focuses = 0;
    int escapes = 0;
    std::vector<std::string> valuesWritten;

    void show(std::vector<int> numbers) {
        shown = std::move(numbers);
        rebuild();
    }

    void rebuild() {
        for (auto& row : header->children()) row->destroy();
        rows.clear();
        for (int number : shown) {
            auto row = header->addChild(MemoryAXNode::make("AXLayoutItem"));
            // The name field sits one group down, as in Logic's header.
            auto box = row->addChild(MemoryAXNode::make("AXGroup"));
            auto field = box->addChild(MemoryAXNode::make("AXTextField"));
            field->onSet("AXFocused", [this, number, field](const AXValue&) { return focus(number, field); });
            rows[number] = {row, field};
            describe(number);
        }
    }

    void rename(int number, const std::string& name) {
        names[number] = name;
        describe(number);
    }

    void describe(int number) {
        auto it = rows.find(number);
        if (it == rows.end()) return;
        const auto& name = names[number];
        it->second.row->set("AXDescription", name.empty() ? fmt::format("Track {}", number)
                                                          : fmt::format("Track {} \u201C{}\u201D", number, name));
        it->second.field->set("AXDescription", name).set("AXValue", name);
    }

    void removeRow(int number) {
        shown.erase(std::ranges::find(shown, number));
        rebuild();
    }

    MemoryAXNode::Ptr field(int number) const { return rows.at(number).field; }
    MemoryAXNode::Ptr row(int number) const { return rows.at(number).row; }
    bool editorIsOpen() const { return editor != nullptr; }

    void handle(const InputEvent& event) {
        if (event.type == InputEventType::keyDown && event.keyCode == 53) {
            ++escapes;
            closeEditor();
        }
    }

    MemoryAXNode::Ptr app, window, header;

private:
    struct RowNodes {
        MemoryAXNode::Ptr row, field;
    };

    AXError focus(int number, const MemoryAXNode::Ptr& field) {
        ++focuses;
        if (focusError != AXError::success) return focusError;
        if (!editorOpens || focuses > editorOpensTimes) return AXError::success;
        closeEditor();
        editor = field->addChild(MemoryAXNode::make("AXTextField"));
        std::string value = names[number];
        if (!editorShowsFirst.empty()) {
            value = editorShowsFirst.front();
            editorShowsFirst.erase(editorShowsFirst.begin());
        }
        editor->set("AXValue", value);
        if (valueSettable) {
            editor->onSet("AXValue", [this](const AXValue& v) {
                if (valueError != AXError::success) return valueError;
                valuesWritten.push_back(*v.as<std::string>());
                return AXError::success;
            });
        }
        editor->onAction("AXConfirm", [this, number] {
            if (confirmError != AXError::success) return confirmError;
            const auto value = editor->getAs<std::string>("AXValue").value_or("");
            closeEditor();
            auto commit = [this, number, value] {
                if (onCommit)
                    onCommit(number, value);
                else
                    rename(number, value);
            };
            if (commitDelay > 0)
                dynamic_cast<ManualClock&>(clock()).schedule(Seconds(commitDelay), commit);
            else
                commit();
            return AXError::success;
        });
        app->set("AXFocusedUIElement", editor->element());
        return AXError::success;
    }

    void closeEditor() {
        if (!editor) return;
        editor->destroy();
        editor.reset();
        app->remove("AXFocusedUIElement");
    }

    std::map<int, RowNodes> rows;
    MemoryAXNode::Ptr editor;
};

class RenameExecutorTest : public testing::Test {
protected:
    void SetUp() override {
        setWorkspace(workspace);
        setEventPoster(events);
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        Stopwatch::reset();
        workspace->add({logicPid, "com.apple.logic10", "/Applications/Logic Pro.app", "11.1", "Logic Pro", true});
        events->setHandler([this](const InputEvent& event) { logic.handle(event); });
        logic.names = {{1, "Kick"}, {2, "Snare"}, {3, "Audio 3"}, {4, "Hat"}, {5, "Bass"}, {6, "Vox"}};
        logic.show({1, 2, 3, 4, 5, 6});
        // No surface unless a test lends one: a missing row stays missing.
        executor.trackList = {};
    }

    void TearDown() override {
        Stopwatch::reset();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        resetEventPoster();
        resetWorkspace();
    }

    RenameOutcome rename(int number, std::string expected, std::string newName) {
        return executor.rename({number, std::move(expected), std::move(newName)}, logicPid);
    }

    std::vector<InputEvent> keyEvents() const {
        std::vector<InputEvent> keys;
        for (const auto& event : events->events())
            if (event.isKey()) keys.push_back(event);
        return keys;
    }

    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<RecordingEventPoster> events = std::make_shared<RecordingEventPoster>();
    HandLogic logic{*ax};
    RenameExecutor executor;
};

TEST_F(RenameExecutorTest, renamesReadsBackAndRemembersTheScreen) {
    const auto outcome = rename(3, "Audio 3", "  Guitar  ");

    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameBefore, "Audio 3");
    EXPECT_EQ(outcome.nameAfter, "Guitar");
    EXPECT_TRUE(outcome.readBack);
    EXPECT_TRUE(outcome.verified());
    EXPECT_FALSE(outcome.skippable);
    EXPECT_EQ(outcome.request.newName, "  Guitar  ");
    EXPECT_EQ(logic.valuesWritten, std::vector<std::string>{"Guitar"});
    EXPECT_EQ(logic.names[3], "Guitar");
    // No keystrokes at all: the name went in through the editor's value.
    EXPECT_TRUE(keyEvents().empty());
    EXPECT_DOUBLE_EQ(outcome.elapsedSeconds, clock->elapsed().count());

    const auto snapshot = executor.memory->copy();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->header, logic.header->element());
    EXPECT_EQ(snapshot->first, 1);
    EXPECT_EQ(snapshot->names.at(3), "Guitar");
    EXPECT_EQ(snapshot->names.size(), 6u);

    const auto steps = Stopwatch::entries();
    for (const char* step : {"rename: names on screen before", "rename: open the editor and type",
                             "rename: confirm and read back", "rename: names on screen after"})
        EXPECT_EQ(steps.count(step), 1u) << step;
    EXPECT_EQ(steps.count("rename: bring the track on screen"), 0u);
}

TEST_F(RenameExecutorTest, withoutReadBackTheResultSaysWrittenNotVerified) {
    executor.options.readBackEach = false;
    logic.onCommit = [](int, const std::string&) {};  // Logic drops it: nobody looks

    const auto outcome = rename(3, "Audio 3", "Guitar");

    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameAfter, "Guitar");
    EXPECT_FALSE(outcome.readBack);
    EXPECT_FALSE(outcome.verified());
    EXPECT_EQ(outcome.describe(), "Track 3: \"Guitar\" written (not read back).");
    EXPECT_FALSE(executor.memory->copy());
    EXPECT_EQ(Stopwatch::entries().count("rename: names on screen after"), 0u);
}

class RenameExecutorRefusals;

// A way Logic or the request goes wrong, and the refusal it must give.
struct RefusalCase {
    std::string label;
    std::function<void(RenameExecutorRefusals&)> arrange;
    std::string newName;
    std::string reason;
    bool skippable;
    int escapes = 0;         // Escape presses expected
    bool rowRead = true;     // the refusal comes after the row was read
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class RenameExecutorRefusals : public RenameExecutorTest, public testing::WithParamInterface<RefusalCase> {
public:
    HandLogic& hand() { return logic; }
    MemoryAXSystem& system() { return *ax; }
    MemoryWorkspace& apps() { return *workspace; }
};

TEST_P(RenameExecutorRefusals, refusesWithItsSentenceAndLeavesTheTrackAsItWas) {
    const auto& c = GetParam();
    c.arrange(*this);
    const auto outcome = rename(3, "Audio 3", c.newName);

    EXPECT_EQ(outcome.result, Result::refused(c.reason));
    EXPECT_EQ(outcome.skippable, c.skippable);
    EXPECT_EQ(outcome.nameBefore, c.rowRead ? std::optional<std::string>("Audio 3") : std::nullopt);
    EXPECT_FALSE(outcome.nameAfter);
    EXPECT_FALSE(outcome.readBack);
    EXPECT_EQ(logic.names[3], "Audio 3");
    EXPECT_FALSE(logic.editorIsOpen());
    EXPECT_FALSE(executor.memory->copy());
    // Escape is the only key, marked as the system's own, down then up.
    const auto keys = keyEvents();
    EXPECT_EQ(logic.escapes, c.escapes);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(2 * c.escapes));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].keyCode, RenameExecutor::escapeKeyCode);
        EXPECT_EQ(keys[i].type, i % 2 ? InputEventType::keyUp : InputEventType::keyDown);
        EXPECT_TRUE(ActionMarks::isOwn(keys[i]));
        EXPECT_FALSE(keys[i].targetPid);
    }
}

using Fixture = RenameExecutorRefusals;

INSTANTIATE_TEST_SUITE_P(
    Refusals, RenameExecutorRefusals,
    testing::Values(
        RefusalCase{"spaces only", [](Fixture&) {}, "   ", "\"   \" is not a name this will type.", true, 0, false},
        RefusalCase{"a tab inside", [](Fixture&) {}, "Gui\ttar", "\"Gui\ttar\" is not a name this will type.", true, 0,
                    false},
        RefusalCase{"81 characters", [](Fixture&) {}, std::string(81, 'g'),
                    "\"" + std::string(81, 'g') + "\" is not a name this will type.", true, 0, false},
        RefusalCase{"not trusted", [](Fixture& f) { f.system().setTrusted(false); }, "Guitar",
                    "Accessibility permission is not granted.", false, 0, false},
        RefusalCase{"not running", [](Fixture& f) { f.apps().remove(logicPid); }, "Guitar", "Logic is not running.",
                    false, 0, false},
        RefusalCase{"stays behind",
                    [](Fixture& f) {
                        f.hand().app->set("AXFrontmost", false);
                        f.hand().app->onSet("AXFrontmost", [](const AXValue&) { return AXError::cannotComplete; });
                    },
                    "Guitar", "Logic could not be brought to the front, so nothing was typed into it.", false, 0,
                    false},
        RefusalCase{"no window",
                    [](Fixture& f) {
                        f.hand().window->destroy();
                        f.hand().app->remove("AXMainWindow");
                    },
                    "Guitar", "Logic has no project window.", false, 0, false},
        RefusalCase{"no tracks header", [](Fixture& f) { f.hand().header->set("AXDescription", "Tracks"); }, "Guitar",
                    "Track list not found.", false, 0, false},
        RefusalCase{"row not on screen", [](Fixture& f) { f.hand().removeRow(3); }, "Guitar",
                    "Track 3 could not be brought on screen in the track list.", true, 0, false},
        RefusalCase{"focus refused", [](Fixture& f) { f.hand().focusError = AXError::cannotComplete; }, "Guitar",
                    "Logic refused to open the name editor (cannotComplete (app busy or not responding to AX)).", true},
        RefusalCase{"no editor", [](Fixture& f) { f.hand().editorOpens = false; }, "Guitar",
                    "No editable field appeared under the track name. Nothing was written.", true, 1},
        RefusalCase{"editor not settable", [](Fixture& f) { f.hand().valueSettable = false; }, "Guitar",
                    "The name editor will not accept a value.", true, 1},
        RefusalCase{"editor would not reopen",
                    [](Fixture& f) {
                        f.hand().editorShowsFirst = {"Hat"};
                        f.hand().editorOpensTimes = 1;
                    },
                    "Guitar", "The name editor would not reopen. Nothing was written.", true, 1},
        RefusalCase{"editor shows another track twice", [](Fixture& f) { f.hand().editorShowsFirst = {"Hat", "Hat"}; },
                    "Guitar",
                    "The editor that opened contains \"Hat\" but track 3 is named \"Audio 3\". Refusing to write "
                    "into something that is not this track.",
                    true, 2},
        RefusalCase{"value refused", [](Fixture& f) { f.hand().valueError = AXError::illegalArgument; }, "Guitar",
                    "Logic refused the new name (illegalArgument).", true, 1},
        RefusalCase{"confirm refused", [](Fixture& f) { f.hand().confirmError = AXError::actionUnsupported; },
                    "Guitar", "Logic refused to commit the new name (actionUnsupported).", false, 1},
        RefusalCase{"Esc pressed", [](Fixture&) { DriveStop::press(); }, "Guitar",
                    "Stopped: you pressed Esc. Nothing was written.", false, 0}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::to_string(info.index); });

TEST_F(RenameExecutorTest, aTrackNamedOtherwiseThanScannedIsLeftAlone) {
    logic.rename(3, "Bass 2");
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::refused("Track 3 is not named what you were shown, so the session changed since "
                                              "the scan. Rescan before renaming."));
    EXPECT_TRUE(outcome.skippable);
    EXPECT_EQ(outcome.nameBefore, "Bass 2");
    EXPECT_FALSE(outcome.nameAfter);
    EXPECT_EQ(logic.focuses, 0);
    EXPECT_FALSE(executor.memory->copy());
}

TEST_F(RenameExecutorTest, theNameFieldVouchesForARowWhoseQuotedNameDiffers) {
    logic.row(3)->set("AXDescription", "Track 3 \u201CAudio 3 (take 2)\u201D");
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameBefore, "Audio 3 (take 2)");
}

TEST_F(RenameExecutorTest, aRowWithoutQuotesShowsItsFieldsName) {
    logic.row(3)->set("AXDescription", "Track 3");
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameBefore, "Audio 3");
}

TEST_F(RenameExecutorTest, namesWithQuoteMarksReadBackWhole) {
    const auto outcome = rename(3, "Audio 3", "12\" Kick \u201CTop\u201D");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameAfter, "12\" Kick \u201CTop\u201D");
}

TEST_F(RenameExecutorTest, aRowAlreadyShowingTheNameIsNotTouched) {
    ASSERT_EQ(rename(2, "Snare", "Snare Top").result, Result::renamed());
    ASSERT_TRUE(executor.memory->copy());
    const int focusesBefore = logic.focuses;

    const auto outcome = rename(3, "Audio 3", " Audio 3 ");

    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameBefore, "Audio 3");
    EXPECT_EQ(outcome.nameAfter, "Audio 3");
    EXPECT_TRUE(outcome.readBack);
    EXPECT_EQ(logic.focuses, focusesBefore);
    EXPECT_FALSE(executor.memory->copy());
}

TEST_F(RenameExecutorTest, canonicallyEqualNamesAreTheSameName) {
    logic.rename(3, "Cafe\u0301");
    const auto outcome = rename(3, "Caf\u00E9", "Caf\u00E9");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(logic.focuses, 0);
}

TEST_F(RenameExecutorTest, anEditorShowingAnotherNameIsReopenedOnceAfterTheSettle) {
    logic.editorShowsFirst = {"Hat"};
    executor.options.settleSeconds = 0.5;
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(logic.focuses, 2);
    EXPECT_EQ(logic.escapes, 1);
    EXPECT_GE(clock->slept().count(), 0.5);
    EXPECT_EQ(logic.names[3], "Guitar");
}

TEST_F(RenameExecutorTest, readBackWaitsForTheRowToShowTheName) {
    logic.commitDelay = 1.0;
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameAfter, "Guitar");
    EXPECT_GE(outcome.elapsedSeconds, 1.0);
    EXPECT_LT(outcome.elapsedSeconds, 1.1);
}

TEST_F(RenameExecutorTest, aRowReadingAnotherNameFailsVerificationAfterTheWait) {
    logic.onCommit = [&](int number, const std::string&) { logic.rename(number, "Guit"); };
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::failedVerification("Guitar", "Guit"));
    EXPECT_EQ(outcome.nameBefore, "Audio 3");
    EXPECT_EQ(outcome.nameAfter, "Guit");
    EXPECT_FALSE(outcome.skippable);
    EXPECT_FALSE(outcome.readBack);
    EXPECT_FALSE(executor.memory->copy());
    EXPECT_NEAR(outcome.elapsedSeconds, 1.5, 1e-6);
}

TEST_F(RenameExecutorTest, aRowThatDisappearsFailsVerification) {
    logic.onCommit = [&](int number, const std::string&) { logic.removeRow(number); };
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::failedVerification("Guitar", "(row disappeared)"));
    EXPECT_EQ(outcome.nameBefore, "Audio 3");
    EXPECT_FALSE(outcome.nameAfter);
}

TEST_F(RenameExecutorTest, anotherTrackThatChangedIsCollateral) {
    logic.onCommit = [&](int number, const std::string& value) {
        logic.rename(number, value);
        logic.rename(5, value);
    };
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::collateralChange("Track 5 changed too, and nothing asked it to."));
    EXPECT_EQ(outcome.nameAfter, "Guitar");
    EXPECT_FALSE(outcome.skippable);
    EXPECT_FALSE(outcome.succeeded());
}

TEST_F(RenameExecutorTest, aTrackThatLeftTheScreenIsNotCollateral) {
    logic.onCommit = [&](int number, const std::string& value) {
        logic.rename(number, value);
        logic.removeRow(6);
    };
    EXPECT_EQ(rename(3, "Audio 3", "Guitar").result, Result::renamed());
}

TEST_F(RenameExecutorTest, theMemoryServesTheNextRenameWhileTheListHasNotMoved) {
    ASSERT_EQ(rename(2, "Snare", "Snare Top").result, Result::renamed());
    // A change the memory cannot know of: with the remembered names as the
    // names before, the next rename sees track 5 change.
    logic.rename(5, "Bass DI");
    EXPECT_EQ(rename(3, "Audio 3", "Guitar").result,
              Result::collateralChange("Track 5 changed too, and nothing asked it to."));
}

TEST_F(RenameExecutorTest, theMemoryIsIgnoredOnceTheListMoved) {
    ASSERT_EQ(rename(2, "Snare", "Snare Top").result, Result::renamed());
    logic.rename(5, "Bass DI");
    logic.show({2, 3, 4, 5, 6});  // the first row is another track now
    EXPECT_EQ(rename(3, "Audio 3", "Guitar").result, Result::renamed());
}

TEST_F(RenameExecutorTest, aFailedRenameLeavesTheMemoryEmpty) {
    ASSERT_EQ(rename(2, "Snare", "Snare Top").result, Result::renamed());
    logic.onCommit = [&](int number, const std::string&) { logic.rename(number, "Guit"); };
    ASSERT_EQ(rename(3, "Audio 3", "Guitar").result.kind, Kind::failedVerification);
    logic.onCommit = {};
    logic.rename(5, "Bass DI");
    EXPECT_EQ(rename(4, "Hat", "Hat Open").result, Result::renamed());
}

TEST_F(RenameExecutorTest, anOffScreenRowIsScrolledToAndItsNamesReadAfresh) {
    std::vector<MemoryTrack> tracks;
    for (int n = 1; n <= 30; ++n) {
        logic.names[n] = n <= 6 ? logic.names[n] : fmt::format("Audio {}", n);
        MemoryTrack track;
        track.number = n;
        track.name = logic.names[n];
        tracks.push_back(track);
    }
    MemoryTrackListSurface::Options options;
    options.pageSize = 6;
    options.heldAbove = 0;
    options.heldBelow = 0;
    MemoryTrackListSurface list(tracks, options);
    auto sync = [&] { logic.show(list.screenNumbers()); };
    list.onPage = [&](PageDirection) { sync(); };
    sync();
    int surfacesMade = 0, cachesCleared = 0;
    executor.trackList = {[&](int32_t pid) -> std::unique_ptr<TrackListSurface> {
                              EXPECT_EQ(pid, logicPid);
                              ++surfacesMade;
                              return std::make_unique<LentSurface>(list);
                          },
                          [&] { ++cachesCleared; }};

    ASSERT_EQ(rename(2, "Snare", "Snare Top").result, Result::renamed());
    EXPECT_EQ(surfacesMade, 0);
    ASSERT_TRUE(executor.memory->copy());

    const auto outcome = rename(20, "Audio 20", "Strings");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(surfacesMade, 1);
    EXPECT_EQ(cachesCleared, 2);
    EXPECT_NE(std::ranges::find(logic.shown, 20), logic.shown.end());
    EXPECT_EQ(logic.names[20], "Strings");
    EXPECT_EQ(Stopwatch::entries().count("rename: bring the track on screen"), 1u);
}

TEST_F(RenameExecutorTest, findRowAndNamesOnScreenFollowTheRowNumbers) {
    auto stray = logic.header->addChild(MemoryAXNode::make("AXLayoutItem"));
    stray->set("AXDescription", "Tracks footer");
    auto again = logic.header->addChild(MemoryAXNode::make("AXLayoutItem"));
    again->set("AXDescription", "Track 2");
    auto late = logic.header->addChild(MemoryAXNode::make("AXLayoutItem"));
    late->set("AXDescription", "Track 7 \u201CPad\u201D");  // no text field inside

    const auto names = RenameExecutor::namesOnScreen(logic.header->element());
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(names.at(2), "");  // the later row wins
    EXPECT_EQ(names.at(7), "Pad");

    const auto row = RenameExecutor::findRow(2, logic.header->element());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->row, logic.row(2)->element());
    EXPECT_EQ(row->nameField, logic.field(2)->element());
    EXPECT_FALSE(RenameExecutor::findRow(7, logic.header->element()));
    EXPECT_FALSE(RenameExecutor::findRow(8, logic.header->element()));
}

TEST(RenameExecutorValue, copiesShareOneMemoryAndStartWithTheUsualOptions) {
    const RenameExecutor executor;
    EXPECT_DOUBLE_EQ(executor.options.settleSeconds, 0.25);
    EXPECT_TRUE(executor.options.requireLogicFrontmost);
    EXPECT_TRUE(executor.options.readBackEach);
    EXPECT_FALSE(executor.memory->copy());
    EXPECT_TRUE(executor.trackList.surface);

    RenameExecutor copy = executor;
    copy.options.readBackEach = false;
    copy.memory->store({{}, 1, {{1, "Kick"}}});
    EXPECT_TRUE(executor.memory->copy());
    EXPECT_TRUE(executor.options.readBackEach);
    EXPECT_NE(RenameExecutor().memory, executor.memory);
    EXPECT_EQ(RenameExecutor::undoTitle, "Undo Renaming");
}

}  // namespace
}  // namespace tavrel
