#include "QVXCore/Naming/TrackColors.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Views/KindColourPicker.h"
#include "TestSupport/AppState.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

// The session's DAW and the stored colours as the shell will hold them.
struct Session {
    DAWKind daw = DAWKind::logic;
    KindColours colours;
    int writes = 0;
    Binding<DAWKind> dawBinding() {
        return {[this] { return daw; }, [this](DAWKind d) { daw = d; }};
    }
    Binding<KindColours> coloursBinding() {
        return {[this] { return colours; },
                [this](KindColours c) {
                    colours = std::move(c);
                    ++writes;
                }};
    }
};

class PickerTest : public test::AppStateTest {
protected:
    Session session;
    std::unique_ptr<KindColourPicker> picker;

    void SetUp() override {
        AppStateTest::SetUp();
        picker = std::make_unique<KindColourPicker>(session.dawBinding(), session.coloursBinding());
        picker->show();
        QApplication::setActiveWindow(picker.get());
    }
    void TearDown() override {
        picker.reset();
        AppStateTest::TearDown();
    }
    PaletteGrid* openFor(ColourKind kind) {
        if (picker->open() != kind) QTest::mouseClick(picker->chip(kind), Qt::LeftButton);
        return picker->openGrid();
    }
    static std::vector<SwatchFace*> chosen(const PaletteGrid& grid) {
        std::vector<SwatchFace*> marked;
        for (SwatchFace* swatch : grid.swatches())
            if (swatch->isChosen()) marked.push_back(swatch);
        return marked;
    }
};

TEST_F(PickerTest, NothingStoredShowsEachKindsDefaultInTheSessionsDAW) {
    for (DAWKind daw : allDAWKinds) {
        session.daw = daw;
        picker->refresh();
        for (ColourKind kind : ColourKind::allCases()) {
            const int expected = TrackColors::defaultColour(kind, daw);
            EXPECT_EQ(picker->chip(kind)->current(), expected);
            EXPECT_EQ(picker->chip(kind)->labelColour(), Theme::ink);
            PaletteGrid* grid = openFor(kind);
            ASSERT_NE(grid, nullptr);
            const auto marked = chosen(*grid);
            ASSERT_FALSE(marked.empty());
            for (SwatchFace* swatch : marked) EXPECT_EQ(swatch->rgb(), expected);
            EXPECT_FALSE(grid->defaultButton()->isEnabled());
            EXPECT_TRUE(grid->keepButton()->isEnabled());
            picker->setOpen(std::nullopt);
        }
    }
    EXPECT_EQ(session.writes, 0);
}

TEST_F(PickerTest, KeepingTheirOwnLeavesAnEmptyRingAndNoMarkedSwatch) {
    QTest::mouseClick(openFor(ColourKind::bass)->keepButton(), Qt::LeftButton);
    EXPECT_EQ(picker->open(), std::nullopt);
    EXPECT_EQ(session.writes, 1);
    EXPECT_TRUE(session.colours.keeps(ColourKind::bass, DAWKind::logic));
    EXPECT_EQ(picker->chip(ColourKind::bass)->current(), std::nullopt);
    EXPECT_EQ(picker->chip(ColourKind::bass)->labelColour(), Theme::grey);

    PaletteGrid* grid = openFor(ColourKind::bass);
    EXPECT_TRUE(chosen(*grid).empty());
    EXPECT_FALSE(grid->keepButton()->isEnabled());
    EXPECT_TRUE(grid->defaultButton()->isEnabled());

    QTest::mouseClick(grid->defaultButton(), Qt::LeftButton);
    EXPECT_EQ(picker->open(), std::nullopt);
    EXPECT_EQ(session.writes, 2);
    EXPECT_TRUE(session.colours.usesDefault(ColourKind::bass, DAWKind::logic));
}

TEST_F(PickerTest, ChoosingASwatchStoresItAndChoosingTheDefaultStoresNothing) {
    session.daw = DAWKind::ableton;
    const int fallback = TrackColors::defaultColour(ColourKind::vocals, DAWKind::ableton);
    PaletteGrid* grid = openFor(ColourKind::vocals);
    SwatchFace* other = nullptr;
    for (SwatchFace* swatch : grid->swatches())
        if (swatch->rgb() != fallback) other = swatch;
    ASSERT_NE(other, nullptr);
    const int picked = other->rgb();
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(picker->open(), std::nullopt);
    EXPECT_EQ(session.colours.colour(ColourKind::vocals, DAWKind::ableton), picked);
    EXPECT_EQ(session.colours.colour(ColourKind::vocals, DAWKind::logic),
              TrackColors::defaultColour(ColourKind::vocals, DAWKind::logic));

    grid = openFor(ColourKind::vocals);
    for (SwatchFace* swatch : grid->swatches())
        if (swatch->rgb() == fallback) {
            QTest::mouseClick(swatch, Qt::LeftButton);
            break;
        }
    EXPECT_EQ(session.writes, 2);
    EXPECT_TRUE(session.colours.chosen.empty());
    EXPECT_FALSE(openFor(ColourKind::vocals)->defaultButton()->isEnabled());
}

TEST_F(PickerTest, AColourTheDAWDoesNotOfferIsWrittenBackUnchanged) {
    picker->setOpen(ColourKind::fx);
    picker->choose(ColourKind::fx, 0x123456);
    EXPECT_EQ(session.writes, 1);
    EXPECT_TRUE(session.colours.chosen.empty());
    EXPECT_EQ(picker->open(), std::nullopt);
}

TEST_F(PickerTest, ChipClicksToggleAndMoveThePopover) {
    QTest::mouseClick(picker->chip(ColourKind::drums), Qt::LeftButton);
    EXPECT_EQ(picker->open(), ColourKind::drums);
    ASSERT_NE(picker->popover(), nullptr);
    EXPECT_TRUE(picker->popover()->isVisible());
    // Below its chip.
    EXPECT_GE(picker->popover()->y(), picker->chip(ColourKind::drums)->mapToGlobal(QPoint(0, 0)).y() +
                                          picker->chip(ColourKind::drums)->height());

    QTest::mouseClick(picker->chip(ColourKind::keys), Qt::LeftButton);
    EXPECT_EQ(picker->open(), ColourKind::keys);
    QTest::mouseClick(picker->chip(ColourKind::keys), Qt::LeftButton);
    EXPECT_EQ(picker->open(), std::nullopt);
    EXPECT_EQ(picker->popover(), nullptr);
}

TEST_F(PickerTest, EscOrAClickOutsideDismisses) {
    openFor(ColourKind::pad);
    QTest::keyClick(picker->popover(), Qt::Key_Escape);
    EXPECT_EQ(picker->open(), std::nullopt);

    openFor(ColourKind::pad);
    QWidget* popover = picker->popover();
    QTest::mousePress(popover, Qt::LeftButton, {}, QPoint(-40, -400));
    EXPECT_EQ(picker->open(), std::nullopt);

    // A press outside that lands on another chip opens that chip's palette.
    openFor(ColourKind::pad);
    KindChip* synth = picker->chip(ColourKind::synth);
    const QPoint onSynth = picker->popover()->mapFromGlobal(synth->mapToGlobal(synth->rect().center()));
    QTest::mousePress(picker->popover(), Qt::LeftButton, {}, onSynth);
    EXPECT_EQ(picker->open(), ColourKind::synth);
    EXPECT_EQ(session.writes, 0);
}

TEST_F(PickerTest, ChipsInTwoRowsWithTheirHelp) {
    const auto& rows = KindColourPicker::layout();
    EXPECT_EQ(rows[0], (std::vector<ColourKind>{ColourKind::drums, ColourKind::bass, ColourKind::vocals, ColourKind::fx}));
    EXPECT_EQ(rows[1].size(), 6u);
    EXPECT_EQ(picker->chip(ColourKind::instrument)->accessibleName(), "mixed inst. colour");
    EXPECT_EQ(picker->chip(ColourKind::keys)->toolTip(), "Piano, keys, organ and bells.");
    EXPECT_EQ(picker->chip(ColourKind::synth)->toolTip(), "Leads, synths, plucks and arps.");
    EXPECT_EQ(picker->chip(ColourKind::strings)->toolTip(), "Strings and brass.");
    for (ColourKind kind : {ColourKind::drums, ColourKind::bass, ColourKind::guitar, ColourKind::pad,
                            ColourKind::vocals, ColourKind::fx})
        EXPECT_TRUE(picker->chip(kind)->toolTip().isEmpty()) << kind.rawValue();
    // The second row sits under the first.
    EXPECT_GT(picker->chip(ColourKind::guitar)->y(), picker->chip(ColourKind::drums)->y());
}

TEST(PaletteGridLayout, EachDAWsPaletteInItsRows) {
    struct Case {
        DAWKind daw;
        std::size_t rows;
        std::size_t perRow;
        QSize swatch;
    };
    for (const Case c : {Case{DAWKind::logic, 4, 24, {15, 13}}, Case{DAWKind::ableton, 5, 14, {22, 16}},
                         Case{DAWKind::proTools, 3, 23, {16, 16}}}) {
        PaletteGrid grid(c.daw, std::nullopt, true);
        const auto& table = TrackColors::table(c.daw);
        ASSERT_EQ(grid.swatchRows().size(), c.rows);
        for (std::size_t r = 0; r < c.rows; ++r) {
            ASSERT_EQ(grid.swatchRows()[r].size(), c.perRow);
            for (std::size_t i = 0; i < c.perRow; ++i) {
                const int index = TrackColors::grid(c.daw)[r][i];
                EXPECT_EQ(grid.swatchRows()[r][i]->rgb(), table[static_cast<std::size_t>(index)]);
            }
        }
        EXPECT_EQ(grid.swatches().size(), c.rows * c.perRow);
        EXPECT_EQ(grid.swatches().front()->sizeHint(), c.swatch);
    }
    PaletteGrid logic(DAWKind::logic, std::nullopt, true);
    EXPECT_EQ(logic.swatches().front()->rgb(), TrackColors::table(DAWKind::logic)[73]);
    for (const auto& row : TrackColors::grid(DAWKind::logic))
        EXPECT_EQ(std::count(row.begin(), row.end(), 0), 0);
}

TEST(PaletteGridLayout, GivenRowsAndLabels) {
    const auto& table = TrackColors::table(DAWKind::proTools);
    PaletteGrid grid(DAWKind::proTools, table[2], false, {}, {}, {}, std::vector<std::vector<int>>{{1, 2}, {3}});
    ASSERT_EQ(grid.swatches().size(), 3u);
    EXPECT_TRUE(grid.swatches()[1]->isChosen());
    EXPECT_FALSE(grid.swatches()[0]->isChosen());
    EXPECT_TRUE(grid.defaultButton()->isEnabled());
    // No callbacks given: clicks do nothing.
    QTest::mouseClick(grid.swatches()[0], Qt::LeftButton);
    EXPECT_EQ(SwatchFace::label(0x0A0B0C), "#0A0B0C");
    EXPECT_EQ(SwatchFace::label(0xFF5A4E), "#FF5A4E");
    EXPECT_EQ(grid.swatches()[0]->accessibleName(), SwatchFace::label(table[1]));
}

}  // namespace
}  // namespace tavrel::app
