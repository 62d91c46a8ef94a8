// Pictures of the shared views, dark and light, kept under build/screenshots/
// and checked for their sizes and for colours where the views put them.
#include "QVXCore/Naming/TrackColors.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"
#include "Sources/HarrowdeskDiagnostics/Views/FlowLayout.h"
#include "Sources/HarrowdeskDiagnostics/Views/KindColourPicker.h"
#include "Sources/HarrowdeskDiagnostics/Views/PageFrame.h"
#include "Sources/HarrowdeskDiagnostics/Views/Sheets.h"
#include "Sources/HarrowdeskDiagnostics/Views/StageAndInspector.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using A = AppAppearance::Case;

class ViewsPictureTest : public test::AppStateTest {
protected:
    platform::ScopedManualClock clock;

    template <class Check>
    void inBothAppearances(const QString& name, const std::function<QWidget*()>& build, QSize size, Check check) {
        for (const auto& [appearance, suffix] : {std::pair{A::dark, "dark"}, std::pair{A::light, "light"}}) {
            useAppearance(appearance);
            std::unique_ptr<QWidget> view(build());
            view->resize(size);
            view->show();
            const QImage picture = test::grab(*view);
            test::keepPicture(picture, name + "-" + suffix);
            EXPECT_EQ(picture.size(), size * 2) << suffix;
            EXPECT_FALSE(test::isBlank(picture)) << suffix;
            check(*view, picture, currentColourScheme());
        }
    }
};

QWidget* chipRow(const QStringList& titles) {
    auto* row = new QWidget;
    auto* flow = new FlowLayout(22, 10, row);
    for (const QString& title : titles) flow->addWidget(new SwitchToggle(title, Binding<bool>(title.size() % 2 == 0)));
    return row;
}

QRect frameIn(const QWidget& ancestor, const QWidget& child) {
    return QRect(child.mapTo(&ancestor, QPoint(0, 0)), child.size());
}

TEST_F(ViewsPictureTest, SheetWithSectionsAndRows) {
    SheetSection* boxed = nullptr;
    inBothAppearances(
        "views-sheet",
        [&]() -> QWidget* {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 24, 0, 0);
            column->setSpacing(20);
            auto* rows = new QWidget;
            auto* rowStack = new QVBoxLayout(rows);
            rowStack->setContentsMargins(0, 0, 0, 0);
            rowStack->setSpacing(10);
            rowStack->addWidget(new SettingRow("Format", QString("The files' type."),
                                               new ChoiceSelector("WAV 24-bit", [] { return MenuEntries{}; })));
            rowStack->addWidget(new SettingRow("A label longer than its column", std::nullopt,
                                               new StyledButton("Choose…", OutlineButtonStyle{true, false})));
            boxed = new SheetSection("Mix", std::nullopt, std::nullopt, std::nullopt, false, rows);
            column->addWidget(boxed);
            column->addWidget(new SheetSection("Stems", QString("Each track on its own."), Binding<bool>(true),
                                               QString("Only the mix."), true,
                                               chipRow({"Print effects", "Normalise", "Tails", "Mono as mono",
                                                        "Bounce in place", "Skip silent tracks"})));
            column->addWidget(new SheetSection("Alternates", std::nullopt, Binding<bool>(false),
                                               QString("No alternate mixes."), false, new QWidget));
            return new SheetFrame("Export", "Stems and mixes of “Night Drive”, written next to the session.",
                                  body,
                                  {new StyledButton("Cancel", TextButtonStyle{}),
                                   new StyledButton("Export", PrimaryButtonStyle{})});
        },
        {560, 620},
        [&](QWidget& sheet, const QImage& picture, ColourScheme scheme) {
            EXPECT_TRUE(test::near(test::colourAt(picture, 4, 4), Theme::ground.resolve(scheme)));
            const QRect card = frameIn(sheet, *boxed->contentCard());
            EXPECT_TRUE(test::near(test::colourAt(picture, card.left() + 6, card.center().y()),
                                   Theme::card.resolve(scheme)));
        });
}

TEST_F(ViewsPictureTest, PageHeaderListTitleAndActionBar) {
    ActionBar* bar = nullptr;
    inBothAppearances(
        "views-page-frame",
        [&]() -> QWidget* {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* head = new QWidget;
            auto* headColumn = new QVBoxLayout(head);
            headColumn->setContentsMargins(48, 20, 48, 0);
            headColumn->setSpacing(0);
            headColumn->addWidget(new PageHeader("listen", "Listen", "12 tracks · 3:58 · 48 kHz", nullptr,
                                                 {new StyledButton("Refresh", FilledButtonStyle{})}));
            headColumn->addWidget(new ListTitle("Tracks", 12));
            headColumn->addWidget(new ListTitle("Empty tracks", 0));
            column->addWidget(head);
            column->addStretch(1);
            bar = new ActionBar({new KitLabel("Ready to export.", Theme::body, Theme::grey)},
                                {new StyledButton("Preview", OutlineButtonStyle{}),
                                 new StyledButton("Export stems", PrimaryButtonStyle{})});
            column->addWidget(bar);
            return page;
        },
        {720, 360},
        [&](QWidget& page, const QImage& picture, ColourScheme scheme) {
            const QRect barFrame = frameIn(page, *bar);
            EXPECT_TRUE(test::near(test::colourAt(picture, 10, barFrame.bottom() - 4), Theme::ground.resolve(scheme)));
        });
}

TEST_F(ViewsPictureTest, StageAndInspectorWithSections) {
    StageAndInspector* page = nullptr;
    inBothAppearances(
        "views-stage",
        [&]() -> QWidget* {
            auto* stage = new QWidget;
            auto* stageColumn = new QVBoxLayout(stage);
            stageColumn->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < 14; ++i) {
                auto* line = new KitLabel(QString("Track %1 · Kick In").arg(i + 1), Theme::label, Theme::ink);
                line->setFixedHeight(36);
                stageColumn->addWidget(line);
            }
            auto* inspector = new QWidget;
            auto* inspectorColumn = new QVBoxLayout(inspector);
            inspectorColumn->setContentsMargins(0, 0, 0, 0);
            inspectorColumn->setSpacing(0);
            inspectorColumn->addWidget(new InspectorSection(
                "Loudness", std::nullopt, std::nullopt, std::nullopt, false, true,
                new KitLabel("−14 LUFS integrated", Theme::body, Theme::grey)));
            inspectorColumn->addWidget(new InspectorSection("Share", QString("A link to the mix."),
                                                            Binding<bool>(false), QString("Not shared."), true, false,
                                                            new QWidget));
            auto* top = new QWidget;
            auto* topColumn = new QVBoxLayout(top);
            topColumn->setContentsMargins(48, 24, 48, 0);
            topColumn->addWidget(new PageHeader("listen", "Listen", "", nullptr, {}));
            page = new StageAndInspector(top, stage, inspector, nullptr, *clock);
            return page;
        },
        {1100, 520},
        [&](QWidget&, const QImage& picture, ColourScheme scheme) {
            EXPECT_TRUE(test::near(test::colourAt(picture, 1100 - 10, 400), Theme::sideGround.resolve(scheme)));
            EXPECT_TRUE(test::near(test::colourAt(picture, 20, 300), Theme::ground.resolve(scheme)));
            // The stage fades into the ground at the bottom edge.
            EXPECT_TRUE(test::near(test::colourAt(picture, 60, 518), Theme::ground.resolve(scheme), 6));
        });
}

TEST_F(ViewsPictureTest, RenameFields) {
    std::vector<EditableName*> names;
    inBothAppearances(
        "views-rename",
        [&]() -> QWidget* {
            names.clear();
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(24, 20, 24, 20);
            column->setSpacing(18);
            auto fields = [](QString original) {
                EditableName::Fields f;
                f.original = std::move(original);
                f.placeholder = "name";
                f.onCommit = [](const QString&) {};
                return f;
            };
            auto edited = fields("Kick In");
            edited.isEdited = true;
            edited.onRevert = [] {};
            edited.options = {NameOption{"Kick In", "suggested", std::nullopt}};
            edited.onPick = [](const NameOption&) {};
            auto unchanged = fields("Snare Top");
            unchanged.unchanged = true;
            auto typing = fields("");
            typing.completions = [] { return std::vector<std::string>{"Kick", "Kick In"}; };
            for (auto* name : {new EditableName(edited, false, *clock), new EditableName(unchanged, false, *clock),
                               new EditableName(fields(""), false, *clock),
                               new EditableName(typing, true, *clock)}) {
                names.push_back(name);
                column->addWidget(name);
            }
            names.back()->textField()->setText("Kick I");
            return page;
        },
        {360, 200},
        [&](QWidget&, const QImage& picture, ColourScheme scheme) {
            EXPECT_EQ(names.back()->completionTail(), "n");
            EXPECT_TRUE(test::contains(picture, Theme::ink.resolve(scheme), 40));
            EXPECT_TRUE(test::contains(picture, Theme::quiet.resolve(scheme), 40));
        });
}

TEST_F(ViewsPictureTest, KindColourPickerAndPalettes) {
    KindColours colours;
    colours.setKeep(ColourKind::bass, DAWKind::logic);
    KindColourPicker* picker = nullptr;
    inBothAppearances(
        "views-kind-colours",
        [&]() -> QWidget* {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(24, 20, 24, 20);
            column->setSpacing(16);
            picker = new KindColourPicker(Binding<DAWKind>(DAWKind::logic), Binding<KindColours>(colours));
            column->addWidget(picker, 0, Qt::AlignLeft);
            const auto& logic = TrackColors::table(DAWKind::logic);
            column->addWidget(new PaletteGrid(DAWKind::logic, logic[74], false), 0, Qt::AlignLeft);
            column->addWidget(new PaletteGrid(DAWKind::ableton, std::nullopt, false), 0, Qt::AlignLeft);
            column->addWidget(new PaletteGrid(DAWKind::proTools, TrackColors::table(DAWKind::proTools)[3], true), 0,
                              Qt::AlignLeft);
            column->addStretch(1);
            return page;
        },
        {600, 560},
        [&](QWidget& page, const QImage& picture, ColourScheme) {
            KindChip* drums = picker->chip(ColourKind::drums);
            const QRect chip = frameIn(page, *drums);
            const QColor dot = test::colourAt(picture, chip.left() + 14, chip.center().y() + 0.5);
            const int expected = TrackColors::defaultColour(ColourKind::drums, DAWKind::logic);
            EXPECT_TRUE(test::near(dot, QColor((expected >> 16) & 0xFF, (expected >> 8) & 0xFF, expected & 0xFF), 8));
            auto* logicGrid = page.findChildren<PaletteGrid*>().front();
            SwatchFace* first = logicGrid->swatches().front();
            const QRect swatch = frameIn(page, *first);
            const int rgb = first->rgb();
            EXPECT_TRUE(test::near(test::colourAt(picture, swatch.center().x(), swatch.center().y()),
                                   QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
        });
}

}  // namespace
}  // namespace tavrel::app
