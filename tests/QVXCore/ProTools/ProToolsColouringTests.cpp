#include "QVXCore/ProTools/ProToolsColouring.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace C = ProToolsColouring;
using Change = LogicTrackColor::Change;

PTTrack coloured(std::string name, int index, std::optional<std::string> color) {
    PTTrack t;
    t.name = std::move(name);
    t.type = "TT_Audio";
    t.index = index;
    t.color = std::move(color);
    return t;
}

TEST(ProToolsColouring, ColourText)
{
    struct Case {
        const char* text;
        std::optional<int> rgb;
    };
    const Case cases[] = {
        {"#FF102030", 0x102030},
        {"#00aBcDeF", 0xABCDEF},
        {"#zz102030", 0x102030},  // the alpha pair is not read
        {"#ff2a2a2a", C::noColour},
        {"#102030", std::nullopt},      // seven characters
        {"#ff1020300", std::nullopt},   // ten
        {"ff1020300", std::nullopt},    // nine without "#"
        {"#ff10203g", std::nullopt},
        {"#ff+10203", std::nullopt},
        {"#ff 10203", std::nullopt},
        {"#é102030", std::nullopt},  // eight characters, nine bytes
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(C::rgbValue(c.text), c.rgb) << c.text;
}

TEST(ProToolsColouring, PaletteIndex)
{
    const std::vector<int> palette{0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0x808080};
    struct Case {
        const char* why;
        int colour;
        std::vector<int> palette;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"exact", 0x0000FF, palette, 3},
        {"exact, first of two", 0x00FF00, palette, 2},
        {"nearest by largest channel difference", 0xF01010, palette, 1},
        {"grey is nearer than any hue", 0x707070, palette, 5},
        // 0x000080: the grey is 0x80 away, blue 0x7F.
        {"nearest", 0x000080, palette, 3},
        {"halfway between two: the earlier", 0x000040, {0x000000, 0x000080}, 1},
        {"no colour missing from the palette", C::noColour, palette, -1},
        {"no colour in the palette", C::noColour, {0x112233, C::noColour}, 2},
        {"no colour, empty palette", C::noColour, {}, -1},
        {"empty palette", 0x123456, {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(C::paletteIndex(c.colour, c.palette), c.index) << c.why;

    EXPECT_EQ(C::paletteColour(-1, {}), C::noColour);
    EXPECT_EQ(C::paletteColour(1, palette), 0xFF0000);
    EXPECT_EQ(C::paletteColour(5, palette), 0x808080);
    EXPECT_EQ(C::paletteColour(6, palette), std::nullopt);
    EXPECT_EQ(C::paletteColour(0, palette), std::nullopt);
    EXPECT_EQ(C::paletteColour(-2, palette), std::nullopt);
}

TEST(ProToolsColouring, CurrentColoursTakeTheFirstTrackOfAName)
{
    const auto current = C::currentColours({
        coloured("Kick", 1, "#ff111111"),
        coloured("Kick", 2, "#ff222222"),
        coloured("Snare", 3, std::nullopt),
        coloured("Snare", 4, "#ff333333"),
        coloured("Hat", 5, "#ff44"),
    });
    EXPECT_EQ(current, (std::map<std::string, int>{{"Kick", 0x111111}}));
}

TEST(ProToolsColouring, PlanGroupsByPaletteEntryInIndexOrder)
{
    const std::vector<int> palette{0xFF0000, 0x00FF00, 0x0000FF};
    const std::vector<C::Wanted> wanted{
        {"Vox", 0x0000F0},         // 3
        {"Kick", 0xFF0000},        // 1
        {"Pad", C::noColour},      // -1
        {"Snare", 0xF00000},       // 1, after Kick
        {"Bass", 0x00FF00},        // 2, already there
        {"Gtr", 0x00FF00},         // 2, current colour unknown
        {"Keys", 0x0000FF},        // 3, current colour is another
    };
    const std::map<std::string, int> current{{"Bass", 0x00FF00}, {"Keys", 0x00FF00}};
    EXPECT_EQ(C::plan(wanted, current, palette), (C::Plan{
                                                     {-1, {"Pad"}},
                                                     {1, {"Kick", "Snare"}},
                                                     {2, {"Gtr"}},
                                                     {3, {"Vox", "Keys"}},
                                                 }));

    // A track on noColour already needs nothing.
    EXPECT_TRUE(C::plan({{"Pad", C::noColour}}, {{"Pad", C::noColour}}, palette).empty());
    // With no palette only wishes for no colour can be sent.
    EXPECT_EQ(C::plan(wanted, {}, {}), (C::Plan{{-1, {"Pad"}}}));
}

TEST(ProToolsColouring, ReadBackRecordsWhatReadsAsWanted)
{
    const std::vector<int> palette{0xFF0000, 0x00FF00};
    const C::Plan plan{{-1, {"Pad"}}, {1, {"Kick", "Snare", "Gone", "Renamed"}}, {2, {"Bass"}}};
    const std::vector<PTTrack> before{
        coloured("Pad", 1, "#ff123456"), coloured("Kick", 2, std::nullopt), coloured("Snare", 3, "#ff00ff00"),
        coloured("Renamed", 4, "#ff00ff00"), coloured("Bass", 5, "#ffff0000"),
    };
    const std::vector<PTTrack> after{
        coloured("Pad", 1, "#ff2a2a2a"), coloured("Kick", 12, "#00ff0000"), coloured("Snare", 3, "#ff00ff00"),
        coloured("Renamed 2", 4, "#ffff0000"), coloured("Bass", 5, "#ff00ff00"),
        coloured("Bass", 6, "#ffff0000"),  // a later track of the name does not count
    };
    const auto result = C::readBack(plan, after, before, palette, "Coloured");
    EXPECT_EQ(result.changes, (std::vector<Change>{
                                  {1, "Pad", 0x123456, C::noColour},
                                  {12, "Kick", std::nullopt, 0xFF0000},
                                  {5, "Bass", 0xFF0000, 0x00FF00},
                              }));
    EXPECT_EQ(result.coloured, 3);
    EXPECT_EQ(result.failed, (std::vector<std::string>{"Snare", "Gone", "Renamed"}));
    EXPECT_FALSE(result.allReadBack());
    EXPECT_EQ(result.summary, "Coloured 3 track(s) in Pro Tools; 3 did not read back as their colour: "
                              "\"Snare\", \"Gone\", \"Renamed\".");
}

TEST(ProToolsColouring, Summaries)
{
    const std::vector<int> palette{0xFF0000};
    C::Plan six{{1, {"A", "B", "C", "D", "E", "F"}}};
    auto result = C::readBack(six, {}, {}, palette, "Coloured");
    EXPECT_EQ(result.summary, "Coloured 0 track(s) in Pro Tools; 6 did not read back as their colour: "
                              "\"A\", \"B\", \"C\", \"D\", \"E\".");

    result = C::readBack({{1, {"A"}}}, {coloured("A", 1, "#ffff0000")}, {}, palette, "Put back the colour of");
    EXPECT_EQ(result.summary, "Put back the colour of 1 track(s) in Pro Tools, each read back.");
    EXPECT_TRUE(result.allReadBack());

    result = C::readBack({}, {}, {}, palette, "Coloured");
    EXPECT_EQ(result.summary, "Every track already had its colour.");
    EXPECT_EQ(result.coloured, 0);
    EXPECT_TRUE(result.failed.empty());
}

TEST(ProToolsColouring, AStopKeepsTheRecordsOfTheCommandsSent)
{
    const std::vector<int> palette{0xFF0000, 0x00FF00};
    const C::Plan plan{{-1, {"Pad"}}, {1, {"Kick", "Missing"}}, {2, {"Bass"}}};
    const std::vector<PTTrack> before{coloured("Pad", 1, "#ff123456"), coloured("Kick", 2, std::nullopt),
                                      coloured("Bass", 3, "#ffff0000")};
    auto result = C::stoppedAfter(plan, 2, before, palette, "Coloured");
    EXPECT_EQ(result.changes, (std::vector<Change>{{1, "Pad", 0x123456, C::noColour}, {2, "Kick", std::nullopt, 0xFF0000}}));
    EXPECT_EQ(result.coloured, 2);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.allReadBack());
    EXPECT_EQ(result.summary,
              "Stopped: you pressed Esc. Coloured 2 track(s) in Pro Tools before the stop; they were not read back.");

    result = C::stoppedAfter(plan, 0, before, palette, "Coloured");
    EXPECT_TRUE(result.changes.empty());
    EXPECT_EQ(result.summary, "Stopped: you pressed Esc. No colour was changed.");
}

}  // namespace
}  // namespace tavrel
