// Sheet frame, sections, setting rows, page header, action bar and list title.
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageFrame.h"
#include "Sources/HarrowdeskDiagnostics/Views/SectionHeader.h"
#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"
#include "TestSupport/AppState.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class FramesTest : public test::AppStateTest {};

// A box of a fixed ideal size.
class Box final : public QWidget {
public:
    explicit Box(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

// Shown (offscreen) so that every nested layout places its children.
void layOut(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.show();
    widget.layout()->activate();
}

// The rectangle of a descendant in its ancestor's coordinates.
QRect frameIn(const QWidget& ancestor, const QWidget& child) {
    return QRect(child.mapTo(&ancestor, QPoint(0, 0)), child.size());
}

TEST_F(FramesTest, SheetFooterSitsAtTheBottomUnderAShortContent) {
    auto* content = new Box({200, 40});
    auto* button = new Box({80, 24});
    SheetFrame sheet("Rename tracks", "Four names change.", content, {button});
    layOut(sheet, {520, 600});
    const auto rules = sheet.findChildren<Rule*>();
    ASSERT_EQ(rules.size(), 2);
    // Content stays high; the lower hairline and the footer row sit at the bottom.
    EXPECT_LT(frameIn(sheet, *content).bottom(), 200);
    EXPECT_EQ(frameIn(sheet, *sheet.footerRow()).bottom() + 1, 600 - SheetFrame::padding);
    EXPECT_EQ(frameIn(sheet, *rules[1]).bottom() + 1 + 16, frameIn(sheet, *sheet.footerRow()).top());
    EXPECT_EQ(frameIn(sheet, *content).left(), SheetFrame::padding);
}

TEST_F(FramesTest, ALongSummaryWrapsAndPushesTheContentDown) {
    auto buildContentTop = [](const QString& summary) {
        auto* content = new Box({200, 40});
        SheetFrame sheet("Tidy", summary, content, {});
        layOut(sheet, {400, 700});
        return std::pair(frameIn(sheet, *content).top(), sheet.summaryLabel()->linesAt(400 - 56).size());
    };
    const auto [shortTop, shortLines] = buildContentTop("One line.");
    const QString long_ = QString("Every track of the session is renamed after its kind, and each folder too. ").repeated(4);
    const auto [longTop, longLines] = buildContentTop(long_);
    EXPECT_EQ(shortLines, 1);
    EXPECT_GT(longLines, 2);
    EXPECT_GE(longTop - shortTop, (longLines - 1) * 14);
}

struct SectionCase {
    const char* name;
    bool plain;
    std::optional<bool> isOn;
    std::optional<QString> offLine;
    bool contentShown;
    bool offLineShown;
    int spacing;
};

TEST_F(FramesTest, SectionBodyFollowsTheSwitch) {
    const std::vector<SectionCase> cases{
        {"no switch, boxed", false, std::nullopt, std::nullopt, true, false, 8},
        {"no switch, plain", true, std::nullopt, std::nullopt, true, false, 12},
        {"on", false, true, QString("Stems stay as they are."), true, false, 8},
        {"off with an off line", false, false, QString("Stems stay as they are."), false, true, 8},
        {"off with an off line, plain", true, false, QString("Stems stay as they are."), false, true, 12},
        {"off without an off line", false, false, std::nullopt, false, false, 0},
    };
    for (const auto& c : cases) {
        std::optional<Binding<bool>> isOn;
        if (c.isOn) isOn = Binding<bool>(*c.isOn);
        auto* content = new Box({160, 30});
        SheetSection section("Stems", std::nullopt, isOn, c.offLine, c.plain, content);
        section.resize(section.sizeHint());
        EXPECT_EQ(!section.contentCard()->isHidden(), c.contentShown) << c.name;
        EXPECT_EQ(section.offLineCard() && !section.offLineCard()->isHidden(), c.offLineShown) << c.name;
        EXPECT_EQ(section.layout()->spacing(), c.spacing) << c.name;
        EXPECT_EQ(section.header()->switchToggle() != nullptr, c.isOn.has_value()) << c.name;
        EXPECT_EQ(section.contentCard()->isPlain(), c.plain) << c.name;
    }
}

TEST_F(FramesTest, ASwitchedOffSectionWithoutAnOffLineIsOnlyItsHeader) {
    SheetSection section("Stems", std::nullopt, Binding<bool>(false), std::nullopt, false, new Box({160, 30}));
    EXPECT_EQ(section.sizeHint().height(), SheetSection::headerHeight);
}

TEST_F(FramesTest, FlippingTheSwitchWritesTheBindingAndRedrawsTheSection) {
    bool stems = false;
    Binding<bool> isOn([&] { return stems; }, [&](bool v) { stems = v; });
    SheetSection section("Stems", QString("Also export each track."), isOn, QString("Only the mix."), false,
                         new Box({160, 30}));
    SwitchToggle* toggle = section.header()->switchToggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), "Export the Stems too.");
    EXPECT_EQ(section.header()->tag()->shownText(), "STEMS");
    EXPECT_EQ(SectionHeader::titleColour(true, false), Theme::quiet);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(stems);
    EXPECT_EQ(toggle->toolTip(), "Leave the Stems out.");
    EXPECT_FALSE(section.contentCard()->isHidden());
    EXPECT_TRUE(section.offLineCard()->isHidden());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(stems);
    EXPECT_TRUE(section.contentCard()->isHidden());
    EXPECT_FALSE(section.offLineCard()->isHidden());
}

TEST_F(FramesTest, TitleColourIsDimOnlyWhileSwitchedOff) {
    EXPECT_EQ(SectionHeader::titleColour(false, true), Theme::grey);
    EXPECT_EQ(SectionHeader::titleColour(true, true), Theme::grey);
    EXPECT_EQ(SectionHeader::titleColour(true, false), Theme::quiet);
}

TEST_F(FramesTest, AnOverLongLabelKeepsTheControlColumn) {
    auto controlLeft = [](const QString& label) {
        auto* control = new Box({120, 24});
        SettingRow row(label, std::nullopt, control);
        layOut(row, {520, 30});
        return control->geometry().left();
    };
    EXPECT_EQ(controlLeft("Format"), SettingRow::labelWidth + SettingRow::spacing);
    EXPECT_EQ(controlLeft("A label far longer than its column could ever hold"),
              SettingRow::labelWidth + SettingRow::spacing);
}

TEST_F(FramesTest, HeaderFactsLineOnlyWhenThereAreFacts) {
    PageHeader bare("listen", "Listen", "", nullptr, {});
    PageHeader withFacts("listen", "Listen", "12 tracks · 4 min", nullptr, {});
    EXPECT_EQ(bare.factsLine(), nullptr);
    ASSERT_NE(withFacts.factsLine(), nullptr);
    const int titleHeight = bare.titleLabel()->sizeHint().height();
    EXPECT_EQ(bare.titleBlock()->sizeHint().height(), titleHeight);
    EXPECT_EQ(withFacts.titleBlock()->sizeHint().height(),
              titleHeight + 8 + withFacts.factsLine()->sizeHint().height());
    // 4 above, 32 below.
    EXPECT_EQ(bare.sizeHint().height(), titleHeight + 4 + 32);
}

TEST_F(FramesTest, HeaderNeverDrawsItsKickerAndCutsLongFacts) {
    PageHeader header("listen", "Listen", QString("A fact. ").repeated(40), nullptr, {new Box({90, 24})});
    layOut(header, {600, 100});
    EXPECT_EQ(header.kicker(), "listen");
    for (const KitLabel* label : header.findChildren<KitLabel*>()) EXPECT_NE(label->text(), "listen");
    EXPECT_TRUE(header.factsLine()->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(frameIn(header, *header.titleBlock()).right(), 600 - 90 - 20);
}

TEST_F(FramesTest, HeaderSwitcherStandsInForTheTitle) {
    auto* menu = new Box({140, 28});
    PageHeader header("session", "Song", "", menu, {});
    EXPECT_EQ(header.titleLabel(), nullptr);
    EXPECT_EQ(menu->parentWidget(), header.titleBlock());
}

TEST_F(FramesTest, ActionBarKeepsWideActionsWhole) {
    auto* status = new Box({40, 16});
    auto* actions = new Box({380, 28});
    ActionBar bar({status}, {actions});
    layOut(bar, {560, 70});
    EXPECT_EQ(actions->width(), 380);
    EXPECT_EQ(frameIn(bar, *status).left(), 48);
    EXPECT_EQ(frameIn(bar, *actions).right() + 1, 560 - 36);
    EXPECT_EQ(bar.statusArea()->width(), 560 - 48 - 36 - 20 - 380);
}

TEST_F(FramesTest, ListTitleShowsItsCountEvenZero) {
    ListTitle title("Tracks", 0);
    EXPECT_EQ(title.countText(), "0");
    title.setCount(1234);
    EXPECT_EQ(title.countText(), "1234");
}

}  // namespace
}  // namespace tavrel::app
