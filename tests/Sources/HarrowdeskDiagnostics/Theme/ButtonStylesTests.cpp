#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/IconButton.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class ButtonTest : public test::AppStateTest {};

const ButtonState rest{true, false, false}, hovered{true, true, false}, pressed{true, false, true},
    disabled{false, false, false}, disabledHovered{false, true, false};

TEST_F(ButtonTest, PrimaryFaces) {
    struct Case {
        bool quiet;
        ButtonState state;
        ThemeColour fill, foreground;
        std::optional<double> hoverLayer;
        double opacity;
    };
    const Case cases[] = {
        {false, rest, AccentTheme::color(), AccentTheme::inkOnAccent(), 0.0, 1},
        {false, hovered, AccentTheme::color(), AccentTheme::inkOnAccent(), 0.12, 1},
        {false, pressed, AccentTheme::color(), AccentTheme::inkOnAccent(), 0.0, 0.8},
        {true, rest, Theme::raised, Theme::ink, 0.0, 1},
        {true, hovered, Theme::raised, Theme::ink, 0.12, 1},
        {false, disabledHovered, Theme::hover, Theme::quiet, std::nullopt, 1},
        {true, disabledHovered, Theme::hover, Theme::quiet, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        const ButtonFace face = faceOf(PrimaryButtonStyle{c.quiet}, c.state);
        EXPECT_EQ(face.fill, c.fill);
        EXPECT_EQ(face.foreground, c.foreground);
        EXPECT_EQ(face.hoverLayer, c.hoverLayer);
        EXPECT_EQ(face.opacity, c.opacity);
        EXPECT_EQ(face.font, (TextStyle{13, QFont::DemiBold}));
        EXPECT_EQ(face.padding, QMarginsF(18, 8, 18, 8));
    }
    // Dark appearance, default accent: 0x7CC8FF with near-black text.
    const ButtonFace face = faceOf(PrimaryButtonStyle{}, rest);
    EXPECT_EQ(face.fill.resolve(ColourScheme::dark), QColor(0x7CC8FF));
    EXPECT_EQ(face.foreground.resolve(ColourScheme::dark), QColor(0x0B0B0B));
}

TEST_F(ButtonTest, OutlineSizesCompactWins) {
    struct Case {
        OutlineButtonStyle style;
        TextStyle font;
        QMarginsF padding;
    };
    const Case cases[] = {
        {{false, false}, TextStyle{13}, {16, 7, 16, 7}},
        {{true, false}, Theme::small, {12, 5, 12, 5}},
        {{false, true}, TextStyle{12, QFont::Medium}, {10, 3, 10, 3}},
        {{true, true}, TextStyle{12, QFont::Medium}, {10, 3, 10, 3}},
    };
    for (const auto& c : cases) {
        const ButtonFace face = faceOf(c.style, rest);
        EXPECT_EQ(face.font, c.font);
        EXPECT_EQ(face.padding, c.padding);
    }
}

TEST_F(ButtonTest, OutlineBorderAndWashFollowTheState) {
    struct Case {
        ButtonState state;
        ThemeColour fill, border, foreground;
    };
    const Case cases[] = {
        {rest, ThemeColour::clear(), Theme::lineStrong, Theme::ink},
        {hovered, Theme::wash, Theme::ink.opacity(0.6), Theme::ink},
        {disabledHovered, ThemeColour::clear(), Theme::line, Theme::quiet},
    };
    for (const auto& c : cases) {
        const ButtonFace face = faceOf(OutlineButtonStyle{}, c.state);
        EXPECT_EQ(face.fill, c.fill);
        EXPECT_EQ(face.border, c.border);
        EXPECT_EQ(face.foreground, c.foreground);
    }
    EXPECT_EQ(faceOf(OutlineButtonStyle{}, pressed).opacity, 0.7);
}

TEST_F(ButtonTest, TextButtonUnderlinesOnlyUnderThePointerWhileEnabled) {
    struct Case {
        TextButtonStyle style;
        ButtonState state;
        ThemeColour foreground;
        double underline;
    };
    const Case cases[] = {
        {{false, false}, rest, Theme::grey, 0},    {{false, false}, hovered, Theme::ink, 0.8},
        {{true, false}, rest, Theme::ink, 0},      {{true, false}, hovered, Theme::ink, 0.8},
        {{false, false}, disabledHovered, Theme::quiet, 0},
    };
    for (const auto& c : cases) {
        const ButtonFace face = faceOf(c.style, c.state);
        EXPECT_EQ(face.foreground, c.foreground);
        EXPECT_EQ(face.underlineOpacity, c.underline);
    }
    EXPECT_EQ(faceOf(TextButtonStyle{false, true}, rest).font, Theme::small);
    EXPECT_EQ(faceOf(TextButtonStyle{}, pressed).opacity, 0.6);
}

TEST_F(ButtonTest, FilledStrengths) {
    EXPECT_EQ(faceOf(FilledButtonStyle{}, rest).fill, edgeTint(0.10));
    EXPECT_EQ(faceOf(FilledButtonStyle{}, hovered).fill, edgeTint(0.16));
    EXPECT_EQ(faceOf(FilledButtonStyle{}, disabled).fill, edgeTint(0.05));
    EXPECT_EQ(faceOf(FilledButtonStyle{}, disabledHovered).fill, edgeTint(0.05));
    EXPECT_EQ(faceOf(FilledButtonStyle{}, disabledHovered).foreground, Theme::quiet);
}

// Whether any pixel of the picture's column `x` (in pixels) is not the ground.
bool inked(const QImage& image, int x, const QColor& ground) {
    for (int y = 0; y < image.height(); ++y)
        if (!test::near(image.pixelColor(x, y), ground, 6)) return true;
    return false;
}

// All the ink of a picture: how far each pixel is from the ground, summed.
long inkOf(const QImage& image, const QColor& ground) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                   std::abs(c.blue() - ground.blue());
        }
    return sum;
}

TEST_F(ButtonTest, TextButtonsDrawTheirWholeWord) {
    // Words whose ink reaches past their advance ("k", "f", "y", "W") or
    // before their start ("j"), and plain ones, at both sizes of the kit.
    const QString words[] = {"ok", "back", "keep", "check", "off", "fix", "jog", "y", "kW", "Wy", "Tf", "7",
                             "undo", "dismiss", "back to saved"};
    for (bool small : {false, true}) {
        const QFontMetricsF metrics(faceOf(TextButtonStyle{true, small}, rest).font.font());
        for (const QString& word : words) {
            SCOPED_TRACE(word.toStdString() + (small ? " small" : ""));
            StyledButton button(word, TextButtonStyle{true, small});
            const QRectF ink = metrics.tightBoundingRect(word);
            // No wider than the ink or the advance, whichever reaches further, needs.
            EXPECT_LE(button.sizeHint().width(),
                      std::max(metrics.horizontalAdvance(word), ink.right()) + std::max(0.0, -ink.left()) + 2.5);
            // The same word in a button 20 points wider, moved whole points
            // in from either edge, is the word drawn with nothing cut off.
            StyledButton wide(word, TextButtonStyle{true, small});
            wide.resize(button.sizeHint() + QSize(20, 0));
            const QColor ground = button.palette().color(QPalette::Window);
            for (double ratio : {1.0, 2.0}) {
                const QImage picture = test::grab(button, ratio);
                EXPECT_EQ(inkOf(picture, ground), inkOf(test::grab(wide, ratio), ground)) << "ratio " << ratio;
                EXPECT_FALSE(inked(picture, picture.width() - 1, ground)) << "ratio " << ratio;
            }
        }
    }
}

TEST_F(ButtonTest, ALongTitleWidensTheButtonInsteadOfWrapping) {
    StyledButton shortOne("Go", PrimaryButtonStyle{});
    StyledButton longOne("Export every stem of the open session now", PrimaryButtonStyle{});
    EXPECT_EQ(shortOne.sizeHint().height(), longOne.sizeHint().height());
    EXPECT_GT(longOne.sizeHint().width(), 5 * shortOne.sizeHint().width());
}

TEST_F(ButtonTest, HoverAndClicksGoThroughThePlatformButton) {
    StyledButton button("Export", PrimaryButtonStyle{});
    button.resize(button.sizeHint());
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.currentFace().hoverLayer, 0.12);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(false);
    EXPECT_EQ(button.currentFace().hoverLayer, std::nullopt);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonTest, HoverFadesInOverPointOneTwoSeconds) {
    platform::ScopedManualClock clock;
    StyledButton button("Outline", OutlineButtonStyle{});
    button.resize(button.sizeHint());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.shownFace().fill, ThemeColour::clear());
    clock->advance(platform::Seconds(0.06));
    EXPECT_NEAR(button.shownFace().fill.darkAlpha, easeOut(0.5) * Theme::wash.darkAlpha, 1e-9);
    clock->advance(platform::Seconds(0.06));
    EXPECT_EQ(button.shownFace(), button.currentFace());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    clock->advance(platform::Seconds(0.12));
    EXPECT_EQ(button.shownFace(), faceOf(OutlineButtonStyle{}, rest));
}

TEST(IconButton, SpokenLabelStopsAtTheFirstDoubleSpace) {
    const std::pair<QString, QString> cases[] = {
        {"Refresh  \u2318R", "Refresh"}, {"Refresh", "Refresh"}, {"  \u2318R", ""},
        {"", ""},                        {"Play from here  Space  again", "Play from here"},
        {"One space only", "One space only"},
    };
    for (const auto& [help, label] : cases) {
        EXPECT_EQ(IconButton::spokenLabel(help), label) << help.toStdString();
        IconButton button("arrow.clockwise", help);
        EXPECT_EQ(button.accessibleName(), label);
        EXPECT_EQ(button.toolTip(), help);
    }
}

TEST(IconButton, Looks) {
    using L = IconButton::Look;
    // active, enabled, hover
    EXPECT_EQ(IconButton::lookFor(false, true, false), (L{Theme::grey, 0}));
    EXPECT_EQ(IconButton::lookFor(false, true, true), (L{Theme::ink, 0.06}));
    EXPECT_EQ(IconButton::lookFor(true, true, false), (L{Theme::ink, 0.10}));
    EXPECT_EQ(IconButton::lookFor(true, false, true), (L{Theme::quiet, 0.10}));
    EXPECT_EQ(IconButton::lookFor(false, false, true), (L{Theme::quiet, 0}));
}

}  // namespace
}  // namespace tavrel::app
