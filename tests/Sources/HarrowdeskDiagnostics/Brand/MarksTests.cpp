#include "Sources/HarrowdeskDiagnostics/Brand/BrandFont.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

TEST(Marks, TheFacetsInTheirTwoOrders) {
    ASSERT_EQ(Marks::logoPieces().size(), 6u);
    const auto& sorted = Marks::logoPiecesByX();
    // Left triangle, lower-left, upper-left, quadrilateral, lower triangle, right.
    const std::vector<int> construction{4, 1, 0, 3, 5, 2};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i].boundingRect(), Marks::logoPieces()[construction[i]].boundingRect()) << i;
    const QRectF b = Marks::logoPath().boundingRect();
    EXPECT_NEAR(b.left(), 0.62, 0.05);
    EXPECT_NEAR(b.top(), -0.35, 0.05);
    EXPECT_NEAR(b.right(), 118.26, 0.05);
    EXPECT_NEAR(Marks::logoAspect(), b.width() / b.height(), 1e-9);
}

TEST(Marks, TheWordMarkSpansItsPlaceRightOfTheMark) {
    const QRectF word = Marks::wordmarkPath().boundingRect();
    EXPECT_NEAR(word.left(), 149.4, 0.01);
    EXPECT_NEAR(word.right(), 481.1, 0.01);
    EXPECT_NEAR(word.top(), 33.4, 0.01);
    EXPECT_NEAR(word.bottom(), 79.0, 0.01);
    EXPECT_EQ(Marks::lockupPath().boundingRect(), Marks::logoPath().boundingRect().united(word));
}

TEST(Marks, AShapeFitsFromTheTopLeftKeepingItsAspect) {
    QPainterPath square;
    square.addRect(10, 20, 4, 2);  // aspect 2
    const QRectF wide = Marks::fitted(square, QRectF(100, 50, 80, 10)).boundingRect();
    EXPECT_EQ(wide, QRectF(100, 50, 20, 10));  // touches top and bottom, the rest on the right
    const QRectF tall = Marks::fitted(square, QRectF(0, 0, 10, 40)).boundingRect();
    EXPECT_EQ(tall, QRectF(0, 0, 10, 5));
    EXPECT_TRUE(Marks::fitted(square, QRectF(0, 0, 10, 0)).isEmpty());
}

TEST(Marks, SlitWidths) {
    struct Case {
        double side, width;
    };
    for (const auto& c : {Case{10, 2}, Case{25, 2}, Case{100, 8}, Case{0.5, 0.5 * 2}})
        EXPECT_DOUBLE_EQ(Marks::slitWidth(c.side), c.width) << c.side;
    const auto parts = Marks::slitMarkParts(100);
    EXPECT_EQ(parts.slit, QRectF(56, 0, 8, 100));
    EXPECT_GT(parts.left.boundingRect().width(), parts.right.boundingRect().width());
    EXPECT_NEAR(parts.left.boundingRect().right(), 56, 0.01);
    EXPECT_NEAR(parts.right.boundingRect().left(), 64, 0.01);
    EXPECT_EQ(parts.circle.boundingRect(), QRectF(8, 8, 84, 84));
}

class MarkViews : public test::AppStateTest {};

TEST_F(MarkViews, AMarkOfHeightZeroDrawsNothing) {
    LogoMark mark(0, Qt::white);
    EXPECT_EQ(mark.sizeHint(), QSize(0, 0));
    const QImage image = Marks::renderMark(Marks::logoPath(), 0, Qt::white, 0, 2);
    EXPECT_TRUE(image.isNull() || test::isBlank(image));
    EXPECT_EQ(mark.accessibleName(), "Oskiva");
}

TEST_F(MarkViews, TheSlitMarkFollowsTheScheme) {
    for (auto scheme : {ColourScheme::dark, ColourScheme::light}) {
        SlitMark mark(40, scheme);
        const QImage image = test::grab(mark);
        const QColor expected = scheme == ColourScheme::dark ? QColor(Qt::white) : QColor::fromRgbF(0.06, 0.06, 0.06);
        EXPECT_TRUE(test::near(test::colourAt(image, 12, 20), expected));  // inside the left part
        // The slit (22.4 to 25.6) shows what is behind, as the corner does.
        EXPECT_TRUE(test::near(test::colourAt(image, 24, 20), test::colourAt(image, 0.5, 0.5)));
    }
}

TEST_F(MarkViews, TheTrayMarkIsFifteenPointsPaddedAtScaleTwo) {
    const QImage image = Marks::renderMark(Marks::logoPath(), 15, Qt::black, 1.5, 2);
    EXPECT_EQ(image.height(), 36);
    EXPECT_EQ(image.width(), static_cast<int>(std::ceil((15 * Marks::logoAspect() + 3) * 2)));
    EXPECT_EQ(test::colourAt(image, 0.5, 0.5).alpha(), 0);  // the padding stays clear
    EXPECT_TRUE(test::contains(image, Qt::black));
}

TEST_F(MarkViews, BrandFontRegistersOnceAndFallsBackToBold) {
    BrandFont::resetForTests();
    BrandFont::registerFonts({"/nowhere/Inter-Bold.otf"});
    BrandFont::registerFonts(BrandFont::candidates());  // a second call does nothing
    EXPECT_FALSE(BrandFont::registered());
    const QFont fallback = BrandFont::brandFont(15);
    EXPECT_TRUE(fallback.bold());
    EXPECT_EQ(fallback.pointSizeF(), 15);
    EXPECT_EQ(fallback.family(), QGuiApplication::font().family());

    BrandFont::resetForTests();
    auto places = BrandFont::candidates();
    places.insert(places.begin(), "/nowhere/Inter-Bold.otf");
    BrandFont::registerFonts(places);
    if (!BrandFont::registered()) GTEST_SKIP() << "Inter is not installed";
    const QFont brand = BrandFont::brandFont(15);
    EXPECT_EQ(QFontInfo(brand).family(), "Inter");
    EXPECT_TRUE(brand.bold());
    BrandFont::resetForTests();
}

}  // namespace
}  // namespace tavrel::app
