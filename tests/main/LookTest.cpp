#include "main/Look.h"

#include "TestSupport/Pictures.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::uninstaller::test {
namespace {

bool geistKnown() { return QFontDatabase::families().contains(QStringLiteral("Geist")); }

TEST(LookTest, WithoutGeistTheDefaultFontAtTheSizeAndWeightAsked) {
    QFontDatabase::removeAllApplicationFonts();
    if (geistKnown()) GTEST_SKIP() << "Geist is installed on this system";
    const QFont title = Look::font(22, QFont::DemiBold);
    EXPECT_EQ(title.family(), QFont().family());
    EXPECT_EQ(title.pixelSize(), 22);
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_EQ(Look::font(13, QFont::Bold).weight(), QFont::Bold);
}

TEST(LookTest, WithGeistOnlySemiboldAndMediumAreHeavierThanRegular) {
    if (Look::registerFonts().isEmpty()) GTEST_SKIP() << "this build embeds no Geist";
    ASSERT_TRUE(geistKnown());
    const std::pair<QFont::Weight, int> cases[] = {
        {QFont::DemiBold, 600}, {QFont::Medium, 500}, {QFont::Normal, 400}, {QFont::Bold, 400}, {QFont::Light, 400}};
    for (const auto& [asked, weight] : cases) {
        SCOPED_TRACE(weight);
        const QFont font = Look::font(13, asked);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Geist"));
        EXPECT_EQ(font.weight(), weight);
        EXPECT_EQ(font.pixelSize(), 13);
    }
}

// The ink a text leaves on white: heavier weights leave more.
qint64 inkOf(const QFont& font) {
    QImage image(400, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(8, 44, QStringLiteral("Uninstall Tavrel"));
    painter.end();
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

TEST(LookTest, WithGeistSemiboldAndMediumDrawHeavierThanRegular) {
    if (Look::registerFonts().isEmpty()) GTEST_SKIP() << "this build embeds no Geist";
    const std::pair<QFont::Weight, const char*> cases[] = {
        {QFont::Normal, "Regular"}, {QFont::Medium, "Medium"}, {QFont::DemiBold, "SemiBold"}};
    qint64 lighter = 0;
    for (const auto& [weight, style] : cases) {
        SCOPED_TRACE(style);
        const QFont font = Look::font(22, weight);
        EXPECT_EQ(QFontInfo(font).styleName().toStdString(), style);
        const qint64 ink = inkOf(font);
        EXPECT_GT(ink, lighter * 21 / 20) << "no heavier than the weight below";
        lighter = ink;
    }
}

TEST(LookTest, RegistersWoff2BeforeTtfAndPassesOverRefusals) {
    const QStringList embedded = QDir(QString::fromLatin1(Look::fontFolder)).entryList({"*.woff2"});
    if (embedded.isEmpty()) GTEST_SKIP() << "this build embeds no Geist";
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(dejavu)) GTEST_SKIP() << "no DejaVu Sans";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // "a" sorts first, so a ttf registered first would show.
    ASSERT_TRUE(QFile::copy(dejavu, folder.filePath("a.ttf")));
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(Look::fontFolder) + "/" + embedded.first(), folder.filePath("z.woff2")));
    QFile broken(folder.filePath("b.woff2"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();
    EXPECT_EQ(Look::registerFonts(folder.path()), (QStringList{folder.filePath("z.woff2"), folder.filePath("a.ttf")}));

    QTemporaryDir empty;
    EXPECT_TRUE(Look::registerFonts(empty.path()).isEmpty());
}

TEST(LookTest, PressedPillDrawsAtThreeQuarters) {
    for (bool primary : {true, false}) {
        SCOPED_TRACE(primary);
        Pill pill(QStringLiteral("Done"), primary);
        pill.resize(pill.sizeHint());
        EXPECT_EQ(pill.height(), 32);
        // Drawn over black, what shows through tells the opacity.
        QPalette black = pill.palette();
        black.setColor(QPalette::Window, Qt::black);
        pill.setPalette(black);
        // Just inside the left end, clear of the label.
        const QColor fill = primary ? Look::ink() : Look::top();
        EXPECT_TRUE(tavrel::test::near(tavrel::test::colourAt(tavrel::test::grab(pill), 16, 16), fill));
        pill.setDown(true);
        const QColor pressed = tavrel::test::colourAt(tavrel::test::grab(pill), 16, 16);
        const QColor expected(qRound(0.75 * fill.red()), qRound(0.75 * fill.green()), qRound(0.75 * fill.blue()));
        EXPECT_TRUE(tavrel::test::near(pressed, expected)) << pressed.name().toStdString();
    }
}

TEST(LookTest, PillTakesClicksInsideItsCapsuleOnly) {
    Pill pill(QStringLiteral("Uninstall"), true);
    pill.resize(pill.sizeHint());
    int clicks = 0;
    QObject::connect(&pill, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(1, 1));  // the corner, outside the curve
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(4, 16));  // the padding, inside
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tavrel::uninstaller::test
