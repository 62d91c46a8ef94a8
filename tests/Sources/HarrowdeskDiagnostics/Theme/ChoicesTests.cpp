#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "TestSupport/AppState.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class ChoiceTest : public test::AppStateTest {
protected:
    void TearDown() override {
        resetChoiceMenuPresenter();
        AppStateTest::TearDown();
    }
};

TEST(TextChoiceForm, FewAndShortMakeSegments) {
    using F = TextChoice::Form;
    struct Case {
        std::vector<QString> titles;
        F form;
    };
    const Case cases[] = {
        {{"WAV", "AIFF", "FLAC"}, F::segments},                           // 11 characters
        {{"WAV", "AIFF", "FLAC", "MP3"}, F::selector},                    // a fourth option
        {{"Fifteen letters", "Sixteen letters!"}, F::selector},           // 31
        {{"Fifteen letters", "Fifteen letter!"}, F::segments},            // 30
        {{QString::fromUtf8("e\u0301").repeated(30)}, F::segments},       // 30 characters, 60 code points
        {{}, F::segments},
    };
    for (const auto& c : cases) EXPECT_EQ(TextChoice::formFor(c.titles), c.form) << c.titles.size();
}

TEST_F(ChoiceTest, SelectorShowsTheFirstMatchOrADashAndItsMenuWritesTheChoice) {
    auto selection = std::make_shared<int>(9);
    Binding<int> binding([=] { return *selection; }, [=](int v) { *selection = v; });
    TextChoice choice(Choices::over<int>({{1, "One bar"}, {2, "Two bars"}, {2, "Second two"}, {4, "Four bars"}},
                                         binding));
    ASSERT_EQ(choice.form(), TextChoice::Form::selector);
    EXPECT_EQ(choice.selectorTitle(), QString::fromUtf8("\u2014"));

    std::vector<std::vector<bool>> checkedAtEachClick;
    setChoiceMenuPresenter([&](QMenu& menu) {
        std::vector<bool> checked;
        for (QAction* action : menu.actions()) checked.push_back(action->isChecked());
        checkedAtEachClick.push_back(checked);
        menu.actions()[1]->trigger();
    });
    auto* selector = choice.findChild<ChoiceSelector*>();
    ASSERT_TRUE(selector);
    selector->resize(selector->sizeHint());
    QTest::mouseClick(selector, Qt::LeftButton);
    EXPECT_EQ(*selection, 2);
    EXPECT_EQ(choice.selectorTitle(), "Two bars");
    EXPECT_EQ(selector->text(), "Two bars");
    QTest::mouseClick(selector, Qt::LeftButton);
    ASSERT_EQ(checkedAtEachClick.size(), 2u);
    EXPECT_EQ(checkedAtEachClick[0], (std::vector{false, false, false, false}));
    EXPECT_EQ(checkedAtEachClick[1], (std::vector{false, true, true, false})) << "rebuilt at each click";
}

TEST_F(ChoiceTest, SegmentsWriteTheClickedValue) {
    QString selection = "none of them";
    Binding<QString> binding([&] { return selection; }, [&](QString v) { selection = v; });
    TextChoice choice(Choices::over<QString>({{"wav", "WAV"}, {"aiff", "AIFF"}}, binding));
    ASSERT_EQ(choice.form(), TextChoice::Form::segments);
    auto* segments = choice.findChild<Segmented*>();
    ASSERT_TRUE(segments);
    segments->resize(segments->sizeHint());
    const auto rects = segments->segmentRects();
    QTest::mouseClick(segments, Qt::LeftButton, {}, rects[1].center().toPoint());
    EXPECT_EQ(selection, "aiff");
}

TEST(SegmentedCounts, ZeroIsShownAbsentIsNot) {
    EXPECT_EQ(Segmented::countText(0), "0");
    EXPECT_EQ(Segmented::countText(-3), "-3");
    EXPECT_EQ(Segmented::countText(std::nullopt), std::nullopt);
}

TEST_F(ChoiceTest, SwitchingASegmentOnKeepsItsWidth) {
    int selection = 0;
    Binding<int> binding([&] { return selection; }, [&](int v) { selection = v; });
    using Row = std::tuple<int, QString, std::optional<std::int64_t>>;
    Tabs tabs(Choices::over<int>(std::vector<Row>{{0, "Stems", 12}, {1, "Mixes", 0}}, binding));
    const auto before = tabs.segmentRects();
    selection = 1;
    EXPECT_EQ(tabs.segmentRects(), before);
}

TEST(ScopeBarCounts, NegativeOrSwitchedOffCountsAreHidden) {
    Binding<int> binding(0);
    using Row = std::tuple<int, QString, std::optional<std::int64_t>>;
    const std::vector<Row> rows{{0, "All", 12}, {1, "Missing", 0}, {2, "Other", -1}};
    ScopeBar shown(Choices::over<int>(rows, binding), true);
    EXPECT_EQ(shown.countText(0), "12");
    EXPECT_EQ(shown.countText(1), "0");
    EXPECT_EQ(shown.countText(2), std::nullopt);
    ScopeBar hidden(Choices::over<int>(rows, binding), false);
    EXPECT_EQ(hidden.countText(0), std::nullopt);
}

TEST_F(ChoiceTest, ScopeBarClickSelects) {
    int selection = 7;
    Binding<int> binding([&] { return selection; }, [&](int v) { selection = v; });
    ScopeBar bar(Choices::over<int>({{0, "All"}, {1, "Missing"}}, binding), true);
    bar.resize(bar.sizeHint());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.scopeRects()[1].center().toPoint());
    EXPECT_EQ(selection, 1);
}

TEST(UnderlineTabsLook, TitleColours) {
    EXPECT_EQ(UnderlineTabs::titleColour(true, true), Theme::ink);
    EXPECT_EQ(UnderlineTabs::titleColour(false, true), Theme::ink.opacity(0.8));
    EXPECT_EQ(UnderlineTabs::titleColour(false, false), Theme::grey);
}

TEST_F(ChoiceTest, UnderlineTabsHoverMovesStraightToTheNeighbour) {
    Binding<int> binding(0);
    UnderlineTabs tabs(Choices::over<int>({{0, "Session"}, {1, "Naming"}, {2, "Order"}}, binding));
    tabs.resize(400, 40);
    const auto rects = tabs.tabRects();
    auto moveTo = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, tabs.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&tabs, &move);
    };
    moveTo(rects[0].center());
    EXPECT_EQ(tabs.hovered(), 0u);
    moveTo(rects[1].center());
    EXPECT_EQ(tabs.hovered(), 1u);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, rects[2].center().toPoint());
    EXPECT_EQ(binding.get(), 2);
}

TEST_F(ChoiceTest, TheOneUnderlineSlidesToTheChosenTab) {
    platform::ScopedManualClock clock;
    int selection = 2;
    Binding<int> binding([&] { return selection; }, [&](int v) { selection = v; });
    UnderlineTabs tabs(Choices::over<int>({{0, "Session"}, {1, "Naming"}, {2, "Order"}}, binding));
    tabs.resize(400, 40);
    const auto rects = tabs.tabRects();
    ASSERT_TRUE(tabs.underlineRect());
    EXPECT_EQ(tabs.underlineRect()->left(), rects[2].left());
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, rects[0].center().toPoint());
    EXPECT_EQ(tabs.underlineRect()->left(), rects[2].left()) << "starts where it was";
    clock->advance(platform::Seconds(0.09));
    const double halfway = tabs.underlineRect()->left();
    EXPECT_LT(halfway, rects[2].left());
    EXPECT_GT(halfway, rects[0].left());
    clock->advance(platform::Seconds(0.09));
    EXPECT_EQ(*tabs.underlineRect(), QRectF(rects[0].left(), rects[0].bottom() - 2, rects[0].width(), 2));
    selection = 9;
    EXPECT_FALSE(tabs.underlineRect()) << "no underline when nothing matches";
}

TEST_F(ChoiceTest, MenuSeparatorsAndDisabledCheckedItems) {
    int runs = 0;
    MenuEntries entries{
        std::nullopt,
        MenuChoice{"Open", false, true, "folder", [&] { ++runs; }},
        std::nullopt,
        std::nullopt,
        MenuChoice{"Locked", true, false, std::nullopt, [&] { runs += 100; }},
        MenuChoice{"Open", false, true, "no.such.symbol", [&] { runs += 10; }},
        std::nullopt,
    };
    auto menu = buildChoiceMenu(entries);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 7);
    std::vector<bool> separators;
    for (QAction* a : actions) separators.push_back(a->isSeparator());
    EXPECT_EQ(separators, (std::vector{true, false, true, true, false, false, true}));
    EXPECT_FALSE(menu->separatorsCollapsible());
    EXPECT_TRUE(actions[4]->isChecked());
    EXPECT_FALSE(actions[4]->isEnabled());
    EXPECT_FALSE(actions[1]->isCheckable()) << "nothing in the check column";
    EXPECT_FALSE(actions[1]->icon().isNull());
    EXPECT_TRUE(actions[5]->icon().isNull());
    actions[1]->trigger();
    actions[5]->trigger();
    EXPECT_EQ(runs, 11) << "same titles, separate items";
}

TEST_F(ChoiceTest, MenuContentIsAskedForAtEachClick) {
    int asked = 0;
    std::size_t shown = 99;
    setChoiceMenuPresenter([&](QMenu& menu) { shown = menu.actions().size(); });
    MenuLink link("More", [&] {
        ++asked;
        return MenuEntries(asked, MenuChoice{"Item", false, true, std::nullopt, {}});
    });
    link.resize(link.sizeHint());
    QTest::mouseClick(&link, Qt::LeftButton);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shown, 2u);
    MenuButton button("ellipsis", "More actions", [] { return MenuEntries{}; });
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(shown, 0u) << "an empty list opens an empty menu";
    EXPECT_EQ(button.toolTip(), "More actions");
}

TEST(ChoiceSelectorLook, FillFollowsThePointerAndTheTitleIsNeverCut) {
    EXPECT_EQ(ChoiceSelector::fillFor(true), Theme::raised);
    EXPECT_EQ(ChoiceSelector::fillFor(false), Theme::hover);
    QWidget narrow;
    narrow.resize(40, 30);
    auto* selector = new ChoiceSelector("A rather long choice that should never be truncated",
                                        [] { return MenuEntries{}; }, &narrow);
    EXPECT_EQ(selector->minimumSizeHint(), selector->sizeHint());
    EXPECT_GT(selector->sizeHint().width(), 200);
}

}  // namespace
}  // namespace tavrel::app
