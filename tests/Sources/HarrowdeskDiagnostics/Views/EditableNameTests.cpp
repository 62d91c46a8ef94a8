#include "QVXCore/Support/Json.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"
#include "TestSupport/AppState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using platform::Seconds;

// What the owner of a field hears, and what it passes in.
struct Owner {
    QString original = "Kick";
    std::vector<QString> sent;
    int focusCalls = 0;
    int reverts = 0;
    std::vector<std::string> picked;
    int completionCalls = 0;
    std::vector<std::vector<std::string>> wordLists;  // one per call; the last repeats

    EditableName::Fields fields() {
        EditableName::Fields f;
        f.original = original;
        f.placeholder = "name";
        f.onCommit = [this](const QString& name) { sent.push_back(name); };
        f.onFocus = [this] { ++focusCalls; };
        f.completions = [this] {
            ++completionCalls;
            if (wordLists.empty()) return std::vector<std::string>{};
            return wordLists[std::min<std::size_t>(completionCalls - 1, wordLists.size() - 1)];
        };
        return f;
    }
};

// A window holding the field and one other place focus can go.
struct Window {
    QWidget host;
    EditableName* name;
    QLineEdit* elsewhere;

    explicit Window(EditableName::Fields fields, platform::Clock& clock, bool startEditing = false) {
        auto* row = new QHBoxLayout(&host);
        name = new EditableName(std::move(fields), startEditing, clock);
        elsewhere = new QLineEdit;
        row->addWidget(name, 1);
        row->addWidget(elsewhere);
        host.resize(400, 40);
        host.show();
        QApplication::setActiveWindow(&host);
    }
    // Clicks the name and types over it.
    void typeOver(const QString& text) {
        if (!name->isEditing()) QTest::mouseClick(name->nameField(), Qt::LeftButton, {}, QPoint(10, 8));
        name->textField()->selectAll();
        if (text.isEmpty()) QTest::keyClick(name->textField(), Qt::Key_Backspace);
        else QTest::keyClicks(name->textField(), text);
    }
    void press(Qt::Key key) { QTest::keyClick(name->textField(), key); }
};

class EditableNameTest : public test::AppStateTest {
protected:
    platform::ScopedManualClock clock;
    Owner owner;
};

TEST_F(EditableNameTest, WhatReachesTheOwner) {
    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;  // Key_unknown: focus moves elsewhere
        std::vector<QString> sent;
        QString draftAfter;
    };
    const std::vector<Case> cases{
        {"a new name by Return", "Snare", Qt::Key_Return, {"Snare"}, "Snare"},
        {"a new name by leaving", "Snare", Qt::Key_unknown, {"Snare"}, "Snare"},
        {"trimmed before sending", "  Snare ", Qt::Key_Return, {"Snare"}, "  Snare "},
        {"spaces only restore the original", "   ", Qt::Key_Return, {}, "Kick"},
        {"nothing typed restores the original", "", Qt::Key_unknown, {}, "Kick"},
        {"the original with spaces sends nothing", " Kick ", Qt::Key_Return, {}, " Kick "},
        {"Esc cancels", "Snare", Qt::Key_Escape, {}, "Kick"},
    };
    for (const auto& c : cases) {
        Owner o;
        Window w(o.fields(), *clock);
        w.typeOver(c.typed);
        if (c.key == Qt::Key_unknown) w.elsewhere->setFocus();
        else w.press(c.key);
        EXPECT_EQ(o.sent, c.sent) << c.name;
        EXPECT_EQ(w.name->draft(), c.draftAfter) << c.name;
        EXPECT_FALSE(w.name->isEditing()) << c.name;
        EXPECT_FALSE(w.name->isFocused()) << c.name;
    }
}

TEST_F(EditableNameTest, ReturnSendsTheNameOnceThoughFocusLeavesAfterIt) {
    Window w(owner.fields(), *clock);
    w.typeOver("Snare");
    w.press(Qt::Key_Return);
    w.elsewhere->setFocus();
    w.name->commit();
    EXPECT_EQ(owner.sent, std::vector<QString>{"Snare"});

    // A new editing may send the same name again.
    w.typeOver("Snare");
    w.press(Qt::Key_Return);
    EXPECT_EQ(owner.sent, (std::vector<QString>{"Snare", "Snare"}));
}

TEST_F(EditableNameTest, CompletionFromTheWordList) {
    owner.original = "Snare";
    owner.wordLists = {{"Kick", "Kick In"}};
    Window w(owner.fields(), *clock);
    w.typeOver("ki");
    EXPECT_EQ(w.name->suggestion(), QString("Kick"));
    EXPECT_EQ(w.name->completionTail(), "ck");
    w.press(Qt::Key_Return);
    EXPECT_EQ(owner.sent, std::vector<QString>{"Kick"});
    EXPECT_EQ(w.name->draft(), "Kick");
}

TEST_F(EditableNameTest, ADraftAsLongAsTheWordOffersNothing) {
    owner.original = "Snare";
    owner.wordLists = {{"Kick"}};
    Window w(owner.fields(), *clock);
    w.typeOver("kick");
    EXPECT_EQ(w.name->suggestion(), std::nullopt);
    EXPECT_EQ(w.name->completionTail(), "");
}

TEST_F(EditableNameTest, BackspaceHidesTheTailUntilTheDraftGrows) {
    owner.original = "Snare";
    owner.wordLists = {{"Kick In"}};
    Window w(owner.fields(), *clock);
    w.typeOver("kic");
    EXPECT_EQ(w.name->completionTail(), "k In");
    w.press(Qt::Key_Backspace);
    EXPECT_TRUE(w.name->isBackedOff());
    EXPECT_EQ(w.name->completionTail(), "");
    // Return takes the draft as typed while backed off.
    QTest::keyClicks(w.name->textField(), "c");
    EXPECT_EQ(w.name->completionTail(), "k In");
}

TEST_F(EditableNameTest, MenuAndUndoOnlyWhenTheyCanAct) {
    struct Case {
        const char* name;
        bool options;
        bool onPick;
        bool isEdited;
        bool onRevert;
        bool menuShown;
        bool undoShown;
    };
    const std::vector<Case> cases{
        {"everything", true, true, true, true, true, true},
        {"no onPick", true, false, true, true, false, true},
        {"no options", false, true, false, true, false, false},
        {"edited without onRevert", true, true, true, false, true, false},
        {"not edited", true, true, false, true, true, false},
    };
    for (const auto& c : cases) {
        auto fields = owner.fields();
        if (c.options) fields.options = {NameOption{"Kick In", "suggested", std::nullopt}};
        if (c.onPick) fields.onPick = [](const NameOption&) {};
        fields.isEdited = c.isEdited;
        if (c.onRevert) fields.onRevert = [this] { ++owner.reverts; };
        Window w(std::move(fields), *clock);
        EXPECT_EQ(!w.name->optionsButton()->isHidden(), c.menuShown) << c.name;
        EXPECT_EQ(!w.name->undoButton()->isHidden(), c.undoShown) << c.name;
        if (c.menuShown) {
            w.typeOver("K");
            EXPECT_TRUE(w.name->optionsButton()->isHidden()) << c.name << ": while editing";
            w.press(Qt::Key_Escape);
            EXPECT_FALSE(w.name->optionsButton()->isHidden()) << c.name << ": after editing";
        }
    }
}

TEST_F(EditableNameTest, UndoAndPickingReachTheOwnerWithoutACommit) {
    auto fields = owner.fields();
    fields.isEdited = true;
    fields.onRevert = [this] { ++owner.reverts; };
    fields.options = {NameOption{"Kick In", "suggested", std::nullopt}, NameOption{"Kick Out", "kind", std::nullopt}};
    fields.onPick = [this](const NameOption& option) { owner.picked.push_back(option.name); };
    Window w(std::move(fields), *clock);
    EXPECT_EQ(w.name->undoButton()->toolTip(), EditableName::undoHelp);
    QTest::mouseClick(w.name->undoButton(), Qt::LeftButton);
    EXPECT_EQ(owner.reverts, 1);
    EXPECT_EQ(w.name->draft(), "Kick");

    std::vector<QString> shown;
    setChoiceMenuPresenter([&](QMenu& menu) {
        for (QAction* action : menu.actions()) shown.push_back(action->text());
        menu.actions().at(1)->trigger();
    });
    QTest::mouseClick(w.name->optionsButton(), Qt::LeftButton);
    resetChoiceMenuPresenter();
    EXPECT_EQ(shown, (std::vector<QString>{"Kick In   suggested", "Kick Out   kind"}));
    EXPECT_EQ(owner.picked, std::vector<std::string>{"Kick Out"});
    EXPECT_EQ(w.name->draft(), "Kick Out");
    EXPECT_TRUE(owner.sent.empty());
}

TEST_F(EditableNameTest, RevealShowsThePlainNameAfterItsDelay) {
    const double now = Json::toReferenceSeconds(clock->now());
    auto fields = owner.fields();
    fields.reveal = EditableName::Reveal{now, 0.4};
    Window w(fields, *clock);
    EXPECT_EQ(w.name->textColour(), std::nullopt);
    EXPECT_EQ(w.name->revealText(), "");
    clock->advance(Seconds(0.4));
    EXPECT_EQ(w.name->revealText(), "Kick");
    // Focused, the field shows its own text at once.
    w.typeOver("Ki");
    EXPECT_EQ(w.name->revealText(), "");
    EXPECT_EQ(w.name->textColour(), Theme::ink);
}

TEST_F(EditableNameTest, RevealOfAnEmptyNameShowsNothingNotEvenThePlaceholder) {
    owner.original = "";
    auto fields = owner.fields();
    fields.reveal = EditableName::Reveal{Json::toReferenceSeconds(clock->now()), 0};
    Window w(fields, *clock);
    EXPECT_EQ(w.name->revealText(), "");
    EXPECT_EQ(w.name->textColour(), std::nullopt);
}

TEST_F(EditableNameTest, TextColourRules) {
    struct Case {
        bool reveal, focused, empty, unchanged;
        std::optional<ThemeColour> colour;
    };
    for (const Case c : {Case{true, false, false, false, std::nullopt}, Case{true, true, false, true, Theme::ink},
                         Case{false, false, true, true, Theme::quiet}, Case{false, false, false, true, Theme::grey},
                         Case{false, true, false, true, Theme::ink}, Case{false, false, false, false, Theme::ink}}) {
        EXPECT_EQ(EditableName::textColourFor(c.reveal, c.focused, c.empty, c.unchanged), c.colour)
            << c.reveal << c.focused << c.empty << c.unchanged;
    }
    EXPECT_EQ(EditableName::underlineOpacityFor(true, true, true), 1);
    EXPECT_EQ(EditableName::underlineOpacityFor(false, true, true), 0.4);
    EXPECT_EQ(EditableName::underlineOpacityFor(false, false, false), 0.1);
    EXPECT_EQ(EditableName::underlineOpacityFor(false, false, true), 0);
}

TEST_F(EditableNameTest, UnderlineFadesOverATenthOfASecondOnTheClock) {
    Window w(owner.fields(), *clock);
    EXPECT_DOUBLE_EQ(w.name->underlineOpacity(), 0.1);
    w.typeOver("K");
    EXPECT_DOUBLE_EQ(w.name->underlineOpacity(), 0.1);
    clock->advance(Seconds(0.06));
    EXPECT_GT(w.name->underlineOpacity(), 0.5);
    clock->advance(Seconds(0.06));
    EXPECT_DOUBLE_EQ(w.name->underlineOpacity(), 1);
}

TEST_F(EditableNameTest, ANewOriginalWaitsWhileTheUserTypes) {
    Window w(owner.fields(), *clock);
    w.typeOver("Sna");
    owner.original = "Kick 2";
    w.name->setFields(owner.fields());
    EXPECT_EQ(w.name->draft(), "Sna");
    w.press(Qt::Key_Escape);
    EXPECT_EQ(w.name->draft(), "Kick 2");
    owner.original = "Kick 3";
    w.name->setFields(owner.fields());
    EXPECT_EQ(w.name->draft(), "Kick 3");
}

TEST_F(EditableNameTest, AnEmptyWordListIsAskedForAgainNextTime) {
    owner.wordLists = {{}, {"Kick In"}};
    Window w(owner.fields(), *clock);
    EXPECT_EQ(owner.completionCalls, 0);
    for (int editing = 1; editing <= 3; ++editing) {
        w.typeOver("K");
        w.press(Qt::Key_Escape);
    }
    // Empty the first time, held from the second on.
    EXPECT_EQ(owner.completionCalls, 2);
    EXPECT_EQ(w.name->words(), std::vector<std::string>{"Kick In"});
    EXPECT_EQ(owner.focusCalls, 3);
}

TEST_F(EditableNameTest, StartingInEditingLoadsTheWordsAndTakesFocus) {
    owner.wordLists = {{"Kick In"}};
    Window w(owner.fields(), *clock, true);
    EXPECT_TRUE(w.name->isEditing());
    EXPECT_TRUE(w.name->isFocused());
    EXPECT_EQ(owner.completionCalls, 1);
    EXPECT_EQ(owner.focusCalls, 1);
    EXPECT_EQ(w.name->completionTail(), " In");
}

TEST_F(EditableNameTest, Help) {
    Window w(owner.fields(), *clock);
    EXPECT_EQ(w.name->nameField()->toolTip(), "Type to change the name. Return keeps it, Esc cancels.");
    EXPECT_EQ(w.name->optionsButton()->toolTip(), "Choose a name, or click the name to type one.");
}

}  // namespace
}  // namespace tavrel::app
