#include "Sources/HarrowdeskDiagnostics/Theme/HoverNotes.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/PageToolbar.h"
#include "Sources/HarrowdeskDiagnostics/Theme/SearchField.h"
#include "Sources/HarrowdeskDiagnostics/Theme/WindowDragArea.h"
#include "TestSupport/AppState.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class KitTest : public test::AppStateTest {};

TEST_F(KitTest, SearchFieldClearButtonComesAndGoesWithTheText) {
    QString filter;
    SearchField field("Filter tracks", Binding<QString>([&] { return filter; }, [&](QString t) { filter = t; }));
    field.resize(240, 30);
    field.show();
    EXPECT_FALSE(field.clearButton()->isVisible());
    QTest::keyClicks(field.field(), "k");
    EXPECT_EQ(filter, "k");
    EXPECT_TRUE(field.clearButton()->isVisible());
    QTest::keyClick(field.field(), Qt::Key_Return);
    EXPECT_EQ(filter, "k") << "Return neither submits nor clears";
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(filter, "");
    EXPECT_FALSE(field.clearButton()->isVisible());
    filter = "kick";
    field.refresh();
    EXPECT_EQ(field.field()->text(), "kick");
    EXPECT_TRUE(field.clearButton()->isVisible());
}

struct Absent final : QWidget, MaybeView {
    bool isAbsent() const override { return true; }
};
struct Present final : QWidget, MaybeView {
    bool isAbsent() const override { return false; }
};

TEST(PageToolbarRules, LeadingPresence) {
    Absent absent;
    Present present;
    QWidget plain;
    EXPECT_FALSE(PageToolbar::leadingIsPresent(nullptr));
    EXPECT_FALSE(PageToolbar::leadingIsPresent(&absent));
    EXPECT_TRUE(PageToolbar::leadingIsPresent(&present));
    EXPECT_TRUE(PageToolbar::leadingIsPresent(&plain));
}

QWidget* fixed(int w) {
    auto* widget = new QWidget;
    widget->setFixedSize(w, 20);
    return widget;
}

TEST_F(KitTest, ToolbarDividerOrGap) {
    {
        auto* pageSwitch = fixed(100);
        auto* leading = fixed(50);
        PageToolbar bar(leading, fixed(40), pageSwitch);
        bar.resize(600, 80);
        bar.show();
        EXPECT_EQ(bar.height(), 56);
        EXPECT_EQ(pageSwitch->x(), 20);
        ASSERT_TRUE(bar.divider());
        EXPECT_EQ(bar.divider()->size(), QSize(1, 20));
        EXPECT_EQ(bar.divider()->x() - (pageSwitch->x() + pageSwitch->width()), 18);
        EXPECT_EQ(leading->x() - (bar.divider()->x() + 1), 18);
    }
    {
        auto* pageSwitch = fixed(100);
        auto* leading = new Absent;
        PageToolbar bar(leading, fixed(40), pageSwitch);
        bar.resize(600, 56);
        bar.show();
        EXPECT_FALSE(bar.divider());
        EXPECT_EQ(leading->x() - (pageSwitch->x() + pageSwitch->width()), 14);
    }
    {
        auto* leading = fixed(50);
        auto* trailing = fixed(40);
        PageToolbar bar(leading, trailing);
        bar.resize(600, 56);
        bar.show();
        EXPECT_EQ(leading->x(), 20);
        EXPECT_EQ(trailing->x() + trailing->width(), 580) << "pushed to the right end";
    }
}

TEST(WindowDragAreaRules, DoubleClickAction) {
    using D = WindowDragArea::DoubleClick;
    EXPECT_EQ(WindowDragArea::doubleClickAction(std::nullopt), D::zoom);
    EXPECT_EQ(WindowDragArea::doubleClickAction(QString("Minimize")), D::minimise);
    EXPECT_EQ(WindowDragArea::doubleClickAction(QString("None")), D::nothing);
    EXPECT_EQ(WindowDragArea::doubleClickAction(QString("Maximize")), D::zoom);
    EXPECT_EQ(WindowDragArea::doubleClickAction(QString("minimize")), D::zoom);
}

TEST(HoverNotePlacement, StaysTwelvePointsInsideThePage) {
    EXPECT_EQ(HoverNotes::bubbleOrigin(QRectF(700, 40, 60, 20), 800), QPointF(488, 68));
    EXPECT_EQ(HoverNotes::bubbleOrigin(QRectF(5, 40, 60, 20), 800), QPointF(12, 68));
    EXPECT_EQ(HoverNotes::bubbleOrigin(QRectF(200, 0, 60, 20), 800), QPointF(196, 28));
    EXPECT_EQ(HoverNotes::bubbleOrigin(QRectF(5, 0, 60, 20), 300).x(), -12) << "narrower than 324 points";
}

TEST_F(KitTest, ANoteShowsAfterThePointerRests) {
    platform::ManualClock clock;
    HoverNotes notes(clock);
    int a = 0, b = 0;
    // Passing over in less than 0.28 s shows nothing.
    notes.pointerEntered(&a, "Note A", QRectF(0, 0, 10, 10));
    clock.advance(platform::Seconds(0.2));
    notes.pointerLeft(&a, "Note A");
    clock.advance(platform::Seconds(1));
    notes.poll();
    EXPECT_FALSE(notes.note());

    notes.pointerEntered(&a, "Note A", QRectF(0, 0, 10, 10));
    clock.advance(platform::Seconds(0.28));
    notes.poll();
    ASSERT_TRUE(notes.note());
    EXPECT_EQ(notes.note()->text, "Note A");

    // From A to B: A stays until B replaces it; leaving A does not hide B.
    notes.pointerLeft(&a, "Note A");
    EXPECT_FALSE(notes.note());
    notes.pointerEntered(&b, "Note B", QRectF(50, 0, 10, 10));
    clock.advance(platform::Seconds(0.1));
    notes.poll();
    EXPECT_FALSE(notes.note());
    clock.advance(platform::Seconds(0.18));
    notes.poll();
    EXPECT_EQ(notes.note()->text, "Note B");
    notes.pointerLeft(&a, "Note A");
    EXPECT_EQ(notes.note()->text, "Note B");
    notes.pointerLeft(&b, "Note B");
    EXPECT_FALSE(notes.note());
}

TEST_F(KitTest, OutsideAPageWithNotesTheTooltipSpeaks) {
    QWidget loose;
    setHoverNote(&loose, "Exports every stem");
    EXPECT_EQ(loose.toolTip(), "Exports every stem");

    QWidget page;
    page.resize(800, 400);
    HoverNotes notes;
    HoverNoteView layer(notes, &page);
    auto* inside = new QWidget(&page);
    inside->setGeometry(700, 40, 60, 20);
    setHoverNote(inside, "Exports every stem");
    EXPECT_TRUE(inside->toolTip().isEmpty());
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents)) << "the bubble never takes clicks";

    QWidget empty(&page);
    setHoverNote(&empty, "");
    EXPECT_TRUE(empty.toolTip().isEmpty());
}

TEST_F(KitTest, EnteringAViewInsideThePageAsksForItsNote) {
    platform::ManualClock clock;
    QWidget window;
    auto* page = new QWidget(&window);
    page->setGeometry(30, 30, 800, 400);
    HoverNotes notes(clock);
    HoverNoteView layer(notes, page);
    auto* group = new QWidget(page);
    group->setGeometry(100, 10, 700, 100);
    auto* control = new QWidget(group);
    control->setGeometry(600, 30, 60, 20);
    setHoverNote(control, "Only the stems");
    QEnterEvent enter(QPointF(1, 1), QPointF(701, 41), QPointF(701, 41));
    QApplication::sendEvent(control, &enter);
    EXPECT_TRUE(notes.hasPending());
    clock.advance(platform::Seconds(0.28));
    notes.poll();
    ASSERT_TRUE(notes.note());
    EXPECT_EQ(notes.note()->frame, QRectF(700, 40, 60, 20)) << "in the page's coordinates";
    EXPECT_EQ(layer.bubbleRect()->topLeft(), QPointF(488, 68));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
    EXPECT_FALSE(notes.note());
}

}  // namespace
}  // namespace tavrel::app
