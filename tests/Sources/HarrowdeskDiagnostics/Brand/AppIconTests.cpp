#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Brand/AppIconRenderer.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;

class AppIconTest : public test::AppStateTest {
protected:
    void TearDown() override {
        AppIconRenderer::resetForTests();
        test::AppStateTest::TearDown();
    }
};

TEST(AppIcon, TileGeometry) {
    struct Case {
        int size;
        double inset, side, radius, hairline;
    };
    for (const auto& c : {Case{1024, 100, 824, 185.4, 2}, Case{16, 1.5625, 12.875, 2.896875, 1},
                          Case{512, 50, 412, 92.7, 1}}) {
        const auto t = AppIconRenderer::tile(c.size);
        EXPECT_DOUBLE_EQ(t.inset, c.inset) << c.size;
        EXPECT_DOUBLE_EQ(t.side, c.side) << c.size;
        EXPECT_NEAR(t.radius, c.radius, 1e-9) << c.size;
        EXPECT_DOUBLE_EQ(t.hairline, c.hairline) << c.size;
    }
}

TEST(AppIcon, FacetEndsAreGreyOrBlueForTheStemExporter) {
    struct Case {
        Edition::Case edition;
        double tone;
        QColor light, dark;
    };
    const Case cases[] = {
        {Edition::Case::stemExporter, 0.95, QColor::fromRgbF(0.45, 0.72, 1.0), QColor::fromRgbF(0.3735, 0.5976, 0.83)},
        {Edition::Case::full, 0.95, QColor::fromRgbF(1.0, 1.0, 1.0), QColor::fromRgbF(0.83, 0.83, 0.83)},
        {Edition::Case::full, 0.16, QColor::fromRgbF(0.22, 0.22, 0.22), QColor::fromRgbF(0.08, 0.08, 0.08)},
    };
    for (const auto& c : cases) {
        const auto [light, dark] = AppIconRenderer::facetEnds(c.tone, c.edition);
        EXPECT_TRUE(test::near(light, c.light, 1)) << c.tone << " " << light.name().toStdString();
        EXPECT_TRUE(test::near(dark, c.dark, 1)) << c.tone << " " << dark.name().toStdString();
    }
}

TEST_F(AppIconTest, RenderIconWritesTheTenFilesOfAnIconSet) {
    std::ostringstream out;
    EXPECT_TRUE(AppIconRenderer::writeIconSet({"tavrel", "--render-icon", "~/out"}, out));
    const fs::path folder = Places::home() / "out";
    EXPECT_EQ(out.str(), "icon: 10 sizes written to " + folder.string() + "\n");
    for (const auto& [name, size] : AppIconRenderer::iconSet()) {
        const QImage image(QString::fromStdString((folder / (name + ".png")).string()));
        EXPECT_EQ(image.size(), QSize(size, size)) << name;
    }
    EXPECT_EQ(AppIconRenderer::iconSet().front().first, "icon_16x16");
    EXPECT_EQ(AppIconRenderer::iconSet().back().first, "icon_512x512@2x");
    fs::remove_all(folder);

    std::ostringstream none;
    EXPECT_FALSE(AppIconRenderer::writeIconSet({"tavrel", "--render-icon"}, none));  // start-up goes on
    EXPECT_EQ(none.str(), "");
}

TEST_F(AppIconTest, AFolderThatCannotTakeTheFilesSaysSo) {
    test::TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "plain", "x"));  // a file where the folder should be
    std::ostringstream out;
    EXPECT_TRUE(AppIconRenderer::writeIconSet({"tavrel", "--render-icon", (dir / "plain").string()}, out));
    EXPECT_EQ(out.str(), "icon: some sizes failed\n");
}

TEST_F(AppIconTest, CandidatesLeaveTheFinishAsItWas) {
    test::TempDir dir;
    std::ostringstream out;
    EXPECT_TRUE(AppIconRenderer::writeCandidates({"tavrel", "--render-icon-candidates", dir.path().string()}, out));
    EXPECT_EQ(out.str(), "candidates written to " + dir.path().string() + "\n");
    EXPECT_EQ(AppIconRenderer::finish().name, "black-silver-50");
    EXPECT_EQ(AppIconRenderer::motif(), AppIconRenderer::Motif::logoSilver);
    EXPECT_TRUE(fs::exists(dir / "regions-1024.png"));
    EXPECT_TRUE(fs::exists(dir / "finish-black-lit-16.png"));
}

TEST_F(AppIconTest, AFinishWithFewTonesDrawsTheRestAtTheDefault) {
    AppIconRenderer::setFinish({"short", 0.1, 0.05, {0.3}});
    const auto image = AppIconRenderer::render(256, Edition::Case::full);
    ASSERT_TRUE(image);
    // The central quadrilateral (fourth facet) takes 0.7: from 0.76 at its
    // upper left to 0.58, about 0.69 at this point.
    const QColor quad = image->pixelColor(111, 116);
    EXPECT_NEAR(quad.redF(), 0.69, 0.04) << quad.name().toStdString();
}

class ScreenshotTest : public AppIconTest {};

TEST_F(ScreenshotTest, TheIconAt256And16) {
    for (int size : {256, 16}) {
        const auto image = AppIconRenderer::render(size, Edition::Case::full);
        ASSERT_TRUE(image);
        test::keepPicture(*image, QString("app-icon-%1").arg(size));
        EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0);  // outside the tile
        EXPECT_EQ(image->pixelColor(size / 2, size / 5).alpha(), 255);  // the tile near its top
        EXPECT_FALSE(test::isBlank(*image));
    }
    const auto large = *AppIconRenderer::render(256, Edition::Case::full);
    // The tile's gradient: black-silver-50, lighter at the top.
    EXPECT_GT(large.pixelColor(40, 40).red(), large.pixelColor(40, 215).red());
    // The central quadrilateral is the lightest facet (0.95).
    EXPECT_GT(large.pixelColor(111, 116).red(), 225);
}

TEST_F(ScreenshotTest, TheEditionsMarks) {
    const auto proTools = *AppIconRenderer::render(256, Edition::Case::proTools);
    test::keepPicture(proTools, "app-icon-256-pro-tools");
    // The slit mark in white: left part, then the slit showing the tile.
    EXPECT_TRUE(test::near(proTools.pixelColor(100, 128), Qt::white, 2));
    EXPECT_LT(proTools.pixelColor(139, 128).red(), 80);

    const auto stems = *AppIconRenderer::render(256, Edition::Case::stemExporter);
    test::keepPicture(stems, "app-icon-256-stem-exporter");
    const QColor facet = stems.pixelColor(111, 116);
    EXPECT_GT(facet.blue(), facet.green());
    EXPECT_GT(facet.green(), facet.red());
}

TEST_F(ScreenshotTest, MarksInBothSchemes) {
    for (auto scheme : {ColourScheme::dark, ColourScheme::light}) {
        QWidget row;
        QPalette palette;
        palette.setColor(QPalette::Window, scheme == ColourScheme::dark ? QColor(0x1c1c1e) : QColor(0xf5f5f7));
        row.setPalette(palette);
        row.setAutoFillBackground(true);
        const QColor ink = scheme == ColourScheme::dark ? QColor(Qt::white) : QColor(0x1c1c1e);
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(24);
        layout->addWidget(new LogoMark(48, ink));
        layout->addWidget(new LogoLockup(48, ink));
        layout->addWidget(new SlitMark(48, scheme));
        const QImage image = test::grab(row);
        test::keepPicture(image, scheme == ColourScheme::dark ? "brand-marks-dark" : "brand-marks-light");
        EXPECT_FALSE(test::isBlank(image));
        EXPECT_TRUE(test::contains(image, ink, 2));
    }
}

}  // namespace
}  // namespace tavrel::app
