// Pictures of every control of the kit, dark and light, kept under
// build/screenshots/ and checked for the colours where the controls put them.
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/HoverNotes.h"
#include "Sources/HarrowdeskDiagnostics/Theme/IconButton.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/NumberStepper.h"
#include "Sources/HarrowdeskDiagnostics/Theme/PageToolbar.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "Sources/HarrowdeskDiagnostics/Theme/SearchField.h"
#include "Sources/HarrowdeskDiagnostics/Theme/StatusMarks.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using A = AppAppearance::Case;

// Every control of the kit on one page, with the ones the checks look at kept.
struct Gallery {
    QWidget page;
    StyledButton* primary;
    StyledButton* quiet;
    StyledButton* disabledPrimary;
    SwitchToggle* switchOn;
    CheckBox* ticked;
    StatusMark* stopped;
    StatusMark* done;
    StatusMark* info;
    StatusDot* dotOn;
    Segmented* segments;

    Gallery() {
        setRenderingPictures(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 20, 24, 24);
        column->setSpacing(16);
        auto row = [&] {
            auto* line = new QHBoxLayout;
            line->setSpacing(12);
            column->addLayout(line);
            return line;
        };

        auto* head = row();
        head->addWidget(KitLabel::title("Design kit"));
        head->addWidget(new Tag("Stems", AccentTheme::color()));
        head->addStretch(1);

        auto* buttons = row();
        buttons->addWidget(primary = new StyledButton("Export stems", PrimaryButtonStyle{}));
        buttons->addWidget(quiet = new StyledButton("Later", PrimaryButtonStyle{true}));
        buttons->addWidget(disabledPrimary = new StyledButton("Disabled", PrimaryButtonStyle{}));
        disabledPrimary->setEnabled(false);
        buttons->addWidget(new StyledButton("Outline", OutlineButtonStyle{}));
        buttons->addWidget(new StyledButton("Small", OutlineButtonStyle{true, false}));
        buttons->addWidget(new StyledButton("Compact", OutlineButtonStyle{true, true}));
        buttons->addWidget(new StyledButton("Text", TextButtonStyle{}));
        buttons->addWidget(new StyledButton("Bright", TextButtonStyle{true, false}));
        auto* filled = new StyledButton("Refresh", FilledButtonStyle{});
        filled->setLeadingSymbol("arrow.clockwise");
        buttons->addWidget(filled);
        buttons->addStretch(1);

        auto* toggles = row();
        toggles->addWidget(switchOn = new SwitchToggle("Keep in menu bar", Binding<bool>(true)));
        toggles->addWidget(new SwitchToggle("Sounds", Binding<bool>(false)));
        auto* offSwitch = new SwitchToggle("Disabled", Binding<bool>(true));
        offSwitch->setEnabled(false);
        toggles->addWidget(offSwitch);
        for (auto [on, available, mixed] : {std::tuple{false, true, false}, std::tuple{true, true, false},
                                            std::tuple{false, true, true}, std::tuple{false, false, false}}) {
            auto* box = new CheckBox;
            box->setState(on, available, mixed);
            toggles->addWidget(box);
            if (on) ticked = box;
        }
        toggles->addStretch(1);

        using Row = std::tuple<int, QString, std::optional<std::int64_t>>;
        auto* choices = row();
        choices->addWidget(segments = new Segmented(
                               Choices::over<int>(std::vector<Row>{{0, "Stems", 12}, {1, "Mixes", 0}, {2, "Master", {}}},
                                                  Binding<int>(0))));
        choices->addWidget(new Tabs(Choices::over<int>({{0, "Session"}, {1, "Naming"}}, Binding<int>(1))));
        choices->addWidget(new ScopeBar(
            Choices::over<int>(std::vector<Row>{{0, "All", 24}, {1, "Missing", 3}, {2, "Other", -1}}, Binding<int>(0)),
            true));
        choices->addWidget(new TextChoice(Choices::over<QString>({{"wav", "WAV"}, {"aiff", "AIFF"}}, Binding<QString>("wav"))));
        choices->addWidget(new TextChoice(Choices::over<int>(
            {{1, "One bar"}, {2, "Two bars"}, {4, "Four bars"}, {8, "Eight bars"}}, Binding<int>(4))));
        choices->addStretch(1);

        column->addWidget(new UnderlineTabs(
            Choices::over<int>({{0, "Export"}, {1, "History"}, {2, "Later"}}, Binding<int>(0)),
            new StyledButton("Add", OutlineButtonStyle{true, true})));

        auto* menus = row();
        menus->addWidget(new ChoiceSelector("48 kHz", [] { return MenuEntries{}; }));
        menus->addWidget(new MenuLink("More options", [] { return MenuEntries{}; }));
        menus->addWidget(new MenuButton("ellipsis", "More", [] { return MenuEntries{}; }));
        menus->addWidget(new IconButton("magnifyingglass", "Find  \u2318F"));
        menus->addWidget(new IconButton("sparkle", "Suggest", true));
        menus->addWidget(new NumberStepper(Binding<std::int64_t>(4), 1, 16, "bars"));
        menus->addStretch(1);

        auto* status = row();
        status->addWidget(new Spinner(14, Theme::ink));
        status->addWidget(dotOn = new StatusDot(true));
        status->addWidget(new StatusDot(false));
        status->addWidget(new StatusMark(StatusMark::Kind::working));
        status->addWidget(done = new StatusMark(StatusMark::Kind::done));
        status->addWidget(stopped = new StatusMark(StatusMark::Kind::stopped));
        status->addWidget(info = new StatusMark(StatusMark::Kind::info));
        status->addWidget(new ProgressLine(0.4, 120));
        status->addWidget(new ProgressLine(std::nullopt, 120));
        status->addWidget(new ConfidenceBar(0.734, true));
        status->addStretch(1);

        column->addWidget(new StatusLine(StatusMark::Kind::working, "Exporting stems from \u201cNight Drive\u201d\u2026"));
        column->addWidget(new StatusLine(StatusMark::Kind::done, "Exported 12 stems.",
                                         {"Into Music/Tavrel/Night Drive Stems", "All stems add up to the mix."},
                                         new StyledButton("Show", TextButtonStyle{})));
        column->addWidget(new StatusLine(StatusMark::Kind::stopped, "Stopped: you pressed Esc."));

        auto* search = row();
        search->addWidget(new SearchField("Filter tracks", Binding<QString>()), 1);
        search->addWidget(new SearchField("Filter tracks", Binding<QString>("kick")), 1);

        column->addWidget(new Rule(false));
        column->addWidget(new PageToolbar(new SearchField("Search", Binding<QString>()),
                                          new StyledButton("Export", PrimaryButtonStyle{}),
                                          new Segmented(Choices::over<int>({{0, "Stems"}, {1, "Mixes"}}, Binding<int>(0)),
                                                        true)));
        column->addWidget(new Rule(true));
        column->addStretch(1);
        page.resize(980, page.sizeHint().height());
    }
    ~Gallery() { setRenderingPictures(false); }

    QRect at(QWidget* w) const { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); }
};

QImage crop(const QImage& picture, const QRect& logical) {
    const double r = picture.devicePixelRatio();
    return picture.copy(QRect((QRectF(logical).topLeft() * r).toPoint(), (QSizeF(logical.size()) * r).toSize()));
}

class ScreenshotTest : public test::AppStateTest {};

TEST_F(ScreenshotTest, EveryControlInDarkAndLight) {
    struct Case {
        A appearance;
        const char* name;
        QColor ground, primaryFill, primaryText, raised, red, green, amber;
    };
    const Case cases[] = {
        {A::dark, "kit-dark", QColor(0x0B0B0B), QColor(0x7CC8FF), QColor(0x0B0B0B), QColor(0x222222),
         QColor(0xFF5A4E), QColor(0x3DD06C), QColor(0xF2B544)},
        {A::light, "kit-light", QColor(0xF7F6F3), QColor(0x5488B9), QColor(0x0B0B0B), QColor(0xFFFFFF),
         QColor(0xD7392C), QColor(0x1E9B4B), QColor(0xB97F0E)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useAppearance(c.appearance);
        Gallery g;
        const QImage picture = test::grab(g.page, 2);
        test::keepPicture(picture, c.name);
        EXPECT_EQ(picture.size(), QSize(1960, 2 * g.page.height()));
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_TRUE(test::near(test::colourAt(picture, 4, 4), c.ground));

        const QRect primary = g.at(g.primary);
        EXPECT_TRUE(test::near(test::colourAt(picture, primary.x() + primary.height() / 2.0, primary.center().y()),
                               c.primaryFill))
            << test::colourAt(picture, primary.x() + primary.height() / 2.0, primary.center().y()).name().toStdString();
        EXPECT_TRUE(test::contains(crop(picture, primary), c.primaryText, 6)) << "the title on the accent";
        const QRect quiet = g.at(g.quiet);
        EXPECT_TRUE(test::near(test::colourAt(picture, quiet.x() + quiet.height() / 2.0, quiet.center().y()), c.raised));
        const QRect disabled = g.at(g.disabledPrimary);
        EXPECT_FALSE(test::contains(crop(picture, disabled), c.primaryFill, 6)) << "no accent when disabled";

        const QRect switchOn = g.at(g.switchOn);
        EXPECT_TRUE(test::near(test::colourAt(picture, switchOn.right() - 22, switchOn.center().y()), c.primaryFill));
        const QRect ticked = g.at(g.ticked);
        EXPECT_TRUE(test::near(test::colourAt(picture, ticked.x() + 6.5, ticked.y() + 6.5), c.primaryFill));
        const QRect stopped = g.at(g.stopped);
        EXPECT_TRUE(test::near(test::colourAt(picture, stopped.x() + 3, stopped.center().y()), c.red));
        EXPECT_TRUE(test::contains(crop(picture, g.at(g.done)), c.green, 6));
        const QRect info = g.at(g.info);
        EXPECT_TRUE(test::near(test::colourAt(picture, info.center().x(), info.center().y()), c.amber));
        const QRect dot = g.at(g.dotOn);
        EXPECT_TRUE(test::near(test::colourAt(picture, dot.center().x(), dot.center().y()), c.green));
        const QRectF selected = g.segments->segmentRects()[0].translated(g.at(g.segments).topLeft());
        EXPECT_TRUE(test::near(test::colourAt(picture, selected.left() + 4, selected.center().y()), c.raised, 2));
    }
}

TEST_F(ScreenshotTest, ANewAccentRecoloursPrimaryButtonsAtTheNextDraw) {
    StyledButton button("Export", PrimaryButtonStyle{});
    button.resize(button.sizeHint());
    const auto fillOf = [&] {
        return test::colourAt(test::grab(button, 2), button.height() / 2.0, button.height() / 2.0);
    };
    EXPECT_TRUE(test::near(fillOf(), QColor(0x7CC8FF)));
    AccentTheme::shared().setHex(0xFF82A9);
    EXPECT_TRUE(test::near(fillOf(), QColor(0xFF82A9)));
    useAppearance(A::light);
    EXPECT_TRUE(test::near(fillOf(), QColor(0xC56488)));
}

TEST_F(ScreenshotTest, AHoverNoteUnderItsControl) {
    for (auto [appearance, name] : {std::pair{A::dark, "hover-note-dark"}, std::pair{A::light, "hover-note-light"}}) {
        useAppearance(appearance);
        platform::ManualClock clock;
        QWidget page;
        page.resize(800, 220);
        auto* control = new StyledButton("Bounce", OutlineButtonStyle{}, &page);
        control->setGeometry(690, 30, 90, 30);
        HoverNotes notes(clock);
        HoverNoteView layer(notes, &page);
        notes.pointerEntered(control, "Prints the selected tracks in place, so the stems hold every plug-in.  B",
                             QRectF(690, 30, 90, 30));
        clock.advance(platform::Seconds(0.3));
        notes.poll();
        const auto bubble = layer.bubbleRect();
        ASSERT_TRUE(bubble);
        EXPECT_EQ(bubble->left(), 488);
        const QImage picture = test::grab(page, 2);
        test::keepPicture(picture, name);
        EXPECT_TRUE(test::near(test::colourAt(picture, bubble->left() + 6, bubble->bottom() - 6), Theme::raised.color()));
        EXPECT_TRUE(test::near(test::colourAt(picture, bubble->left() + 20, bubble->top() + 0.25),
                               AccentTheme::color().color(), 10))
            << "the accent mark on the top border";
    }
}

}  // namespace
}  // namespace tavrel::app
