// The kit's scroll bars: thin, without arrow buttons, a faint rounded handle
// over a clear groove in either appearance, for every scroll area at once.
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitStyle.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using A = AppAppearance::Case;

class KitStyleTest : public test::AppStateTest {};

// A scroll area of 240 × 160 points over a column of 30 lines.
struct Scroller {
    QScrollArea area;
    explicit Scroller(const QString& styleSheet = {}) {
        if (!styleSheet.isEmpty()) area.setStyleSheet(styleSheet);
        auto* column = new QWidget;
        auto* lines = new QVBoxLayout(column);
        for (int i = 1; i <= 30; ++i)
            lines->addWidget(new KitLabel(QString("line %1").arg(i), Theme::body, Theme::ink));
        area.setWidget(column);
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.resize(240, 160);
        area.ensurePolished();
        area.show();  // offscreen: lays the bars out
        QApplication::processEvents();
    }
};

QStyleOptionSlider optionOf(const QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return option;
}

TEST_F(KitStyleTest, TheApplicationWearsTheKitStyleOnce) {
    ASSERT_TRUE(qobject_cast<KitStyle*>(QApplication::style()));
    QStyle* style = QApplication::style();
    AppAppearance::apply();
    EXPECT_EQ(QApplication::style(), style) << "applying again keeps the same style";
}

// Bare, and under a view's own style sheet (as the settings and stem pages have).
TEST_F(KitStyleTest, ScrollBarsAreThinAndHaveNoArrowButtons) {
    for (const QString& sheet : {QString(), QString("QScrollArea { background: transparent; }")}) {
        SCOPED_TRACE(sheet.toStdString());
        Scroller s(sheet);
        for (QScrollBar* bar : {s.area.verticalScrollBar(), s.area.horizontalScrollBar()}) {
            ASSERT_TRUE(bar->isVisible());
            const bool vertical = bar->orientation() == Qt::Vertical;
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            EXPECT_LE(vertical ? bar->width() : bar->height(), KitStyle::scrollBarExtent);
            if (vertical) bar->setValue(bar->maximum() / 2);
            const QStyleOptionSlider option = optionOf(*bar);
            QStyle* style = bar->style();
            for (auto sub : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarFirst,
                             QStyle::SC_ScrollBarLast})
                EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, sub, bar).isEmpty()) << sub;
            // The groove is the whole bar; its two pages and the handle share it.
            const auto rect = [&](QStyle::SubControl sub) {
                return style->subControlRect(QStyle::CC_ScrollBar, &option, sub, bar);
            };
            EXPECT_EQ(rect(QStyle::SC_ScrollBarGroove), bar->rect());
            const auto length = [&](const QRect& r) { return vertical ? r.height() : r.width(); };
            EXPECT_EQ(length(rect(QStyle::SC_ScrollBarSubPage)) + length(rect(QStyle::SC_ScrollBarSlider)) +
                          length(rect(QStyle::SC_ScrollBarAddPage)),
                      length(bar->rect()));
            EXPECT_GE(length(rect(QStyle::SC_ScrollBarSlider)), KitStyle::handleMinimumLength);
            // The very ends of the bar are groove, not buttons.
            const QPoint end = vertical ? QPoint(bar->width() / 2, bar->height() - 1)
                                        : QPoint(bar->width() - 1, bar->height() / 2);
            EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, end, bar),
                      vertical ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSlider);
        }
    }
}

TEST_F(KitStyleTest, TheHandleWidensUnderThePointerAndNeverFillsTheBar) {
    Scroller s;
    QScrollBar* bar = s.area.verticalScrollBar();
    // How many columns of the bar the handle inks, drawn alone on a clear picture.
    const auto inkedColumns = [&](bool hovered) {
        QStyleOptionSlider option = optionOf(*bar);
        if (hovered) option.state |= QStyle::State_MouseOver;
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar);
        painter.end();
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    ++columns;
                    break;
                }
        return columns;
    };
    EXPECT_EQ(inkedColumns(false), KitStyle::handleThickness);
    EXPECT_EQ(inkedColumns(true), KitStyle::activeHandleThickness);
    EXPECT_LT(KitStyle::activeHandleThickness, KitStyle::scrollBarExtent);
}

TEST_F(KitStyleTest, ScreenshotTestScrollAreaInDarkAndLight) {
    struct Case {
        A appearance;
        const char* name;
        QColor ground;
    };
    const Case cases[] = {{A::dark, "kit-scroll-area-dark", QColor(0x0B0B0B)},
                          {A::light, "kit-scroll-area-light", QColor(0xF7F6F3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useAppearance(c.appearance);
        Scroller s;
        QScrollBar* bar = s.area.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const QImage picture = test::grab(s.area, 2);
        test::keepPicture(picture, c.name);

        const QStyleOptionSlider now = optionOf(*bar);
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &now,
                                                          QStyle::SC_ScrollBarSlider, bar)
                                 .translated(bar->mapTo(&s.area, QPoint()));
        const QRect barRect(bar->mapTo(&s.area, QPoint()), bar->size());
        const double middle = barRect.right() - KitStyle::handleThickness / 2;
        // The handle: the faint ink over the ground.
        QColor faint = Theme::faint.color();
        const double alpha = 0.55;
        const QColor handleColour = QColor::fromRgbF(
            static_cast<float>(faint.redF() * alpha + c.ground.redF() * (1 - alpha)),
            static_cast<float>(faint.greenF() * alpha + c.ground.greenF() * (1 - alpha)),
            static_cast<float>(faint.blueF() * alpha + c.ground.blueF() * (1 - alpha)));
        const QColor atHandle = test::colourAt(picture, middle, handle.center().y());
        EXPECT_TRUE(test::near(atHandle, handleColour, 4)) << atHandle.name().toStdString();
        // The groove around it is clear, to the ends of the bar.
        for (double y : {barRect.top() + 1.0, handle.top() - 4.0, handle.bottom() + 4.0})
            EXPECT_TRUE(test::near(test::colourAt(picture, middle, y), c.ground)) << y;
        EXPECT_TRUE(test::near(test::colourAt(picture, barRect.left() + 1, handle.center().y()), c.ground));
        // The horizontal bar has nothing to move: nothing drawn at all.
        QScrollBar* across = s.area.horizontalScrollBar();
        ASSERT_EQ(across->maximum(), 0);
        const QPoint acrossAt = across->mapTo(&s.area, QPoint());
        for (double x : {acrossAt.x() + 2.0, acrossAt.x() + across->width() / 2.0})
            EXPECT_TRUE(test::near(test::colourAt(picture, x, acrossAt.y() + across->height() / 2.0), c.ground));
        // Nor where the two bars meet.
        EXPECT_FALSE(test::contains(picture.copy(picture.width() - 2 * KitStyle::scrollBarExtent,
                                                 picture.height() - 2 * KitStyle::scrollBarExtent,
                                                 2 * KitStyle::scrollBarExtent, 2 * KitStyle::scrollBarExtent),
                                    Theme::faint.color(), 40));
    }
}

}  // namespace
}  // namespace tavrel::app
