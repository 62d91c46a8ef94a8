#include "ProToolsSimFixture.h"

#include "QVXCore/ProTools/ProToolsColouring.h"

#include <fmt/format.h>

namespace tavrel {
namespace {

using Change = LogicTrackColor::Change;
using Failure = PTSLClient::Failure;
using Wanted = ProToolsColouring::Wanted;
using Sim = platform::SimulatedProTools;

constexpr int red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, slate = 0x112233;
constexpr int none = ProToolsColouring::noColour;

class ProToolsColouringTest : public test::ProToolsSimTest {
protected:
    std::shared_ptr<ProTools> session() {
        auto pro = connect();
        pt_.setPalette({red, green, blue, slate});
        pt_.clearRequests();
        return pro;
    }

    void addColoured(const std::string& name, std::optional<int> rgb) {
        Sim::Track track;
        track.name = name;
        track.color = rgb ? std::optional(fmt::format("#ff{:06x}", *rgb)) : std::nullopt;
        pt_.addTrack(track);
    }

    std::optional<int> colourOf(const std::string& name) const {
        const auto state = pt_.state();
        const auto* track = state.track(name);
        if (!track || !track->color) return std::nullopt;
        return ProToolsColouring::rgbValue(*track->color);
    }

    int count(int64_t command) const {
        const auto log = pt_.commandLog();
        return static_cast<int>(std::count(log.begin(), log.end(), command));
    }

    // Does what Pro Tools does with a colour command, for handlers that stand in for it.
    void carryOut(const Sim::Request& request) {
        const auto body = Json::parse(request.body).value_or(Json::Value::object());
        const int index = body.value("color_index", 0);
        pt_.edit([&](Sim::State& state) {
            const int rgb = index == -1 ? none : static_cast<int>(state.palette.at(index - 1));
            for (const auto& name : body["track_names"])
                if (auto* track = state.track(name.get<std::string>())) track->color = fmt::format("#ff{:06x}", rgb);
        });
    }
};

TEST_F(ProToolsColouringTest, OneCommandPerPaletteEntryThenReadBackAndPutBack)
{
    auto pro = session();
    addColoured("Kick", slate);
    addColoured("Snare", none);
    addColoured("Bass", green);
    addColoured("Pad", blue);
    addColoured("Vox", std::nullopt);

    const auto result = pro->setTrackColours({
        {"Kick", 0xF00000},
        {"Bass", green},   // already there
        {"Pad", none},     // not in the palette: -1
        {"Snare", 0xFF0101},
        {"Vox", 0x0000EE},
    });
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::getColorPalette, Sim::getTrackList, Sim::setTrackColor,
                                                      Sim::setTrackColor, Sim::setTrackColor, Sim::getTrackList}));
    EXPECT_EQ(lastBody(Sim::getColorPalette), (Json::Value{{"color_palette_target", "CPTarget_Tracks"}}));
    EXPECT_EQ(bodies(Sim::setTrackColor), (std::vector<Json::Value>{
                                              {{"track_names", {"Pad"}}, {"color_index", -1}},
                                              {{"track_names", {"Kick", "Snare"}}, {"color_index", 1}},
                                              {{"track_names", {"Vox"}}, {"color_index", 3}},
                                          }));
    EXPECT_EQ(result->changes, (std::vector<Change>{
                                   {4, "Pad", blue, none},
                                   {1, "Kick", slate, red},
                                   {2, "Snare", none, red},
                                   {5, "Vox", std::nullopt, blue},
                               }));
    EXPECT_EQ(result->coloured, 4);
    EXPECT_TRUE(result->allReadBack());
    EXPECT_EQ(result->summary, "Coloured 4 track(s) in Pro Tools, each read back.");
    EXPECT_EQ(colourOf("Kick"), red);
    EXPECT_EQ(colourOf("Pad"), none);

    pt_.clearRequests();
    const auto back = pro->putBackTrackColours(result->changes);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(bodies(Sim::setTrackColor), (std::vector<Json::Value>{
                                              {{"track_names", {"Snare"}}, {"color_index", -1}},
                                              {{"track_names", {"Pad"}}, {"color_index", 3}},
                                              {{"track_names", {"Kick"}}, {"color_index", 4}},
                                          }));
    EXPECT_EQ(back->changes, (std::vector<Change>{{2, "Snare", red, none}, {4, "Pad", none, blue}, {1, "Kick", red, slate}}));
    EXPECT_EQ(back->summary, "Put back the colour of 3 track(s) in Pro Tools, each read back. "
                             "1 had a colour that couldn't be read, so they were left.");
    EXPECT_EQ(colourOf("Kick"), slate);
    EXPECT_EQ(colourOf("Snare"), none);
    EXPECT_EQ(colourOf("Pad"), blue);
    EXPECT_EQ(colourOf("Vox"), blue);  // had no colour to go back to
}

TEST_F(ProToolsColouringTest, TracksAlreadyOnTheirColourCostNoCommand)
{
    auto pro = session();
    addColoured("Kick", red);
    addColoured("Pad", none);
    const auto result = pro->setTrackColours({{"Kick", 0xFE0000}, {"Pad", none}});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(count(Sim::setTrackColor), 0);
    EXPECT_EQ(result->summary, "Every track already had its colour.");
    EXPECT_EQ(result->coloured, 0);
    EXPECT_TRUE(result->failed.empty());
}

TEST_F(ProToolsColouringTest, NoColourTakesThePalettesOwnEntryWhenItHasOne)
{
    auto pro = session();
    pt_.setPalette({red, none});
    addColoured("Pad", blue);
    const auto result = pro->setTrackColours({{"Pad", none}});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(lastBody(Sim::setTrackColor), (Json::Value{{"track_names", {"Pad"}}, {"color_index", 2}}));
    EXPECT_EQ(result->changes, (std::vector<Change>{{1, "Pad", blue, none}}));
}

TEST_F(ProToolsColouringTest, RefusalsBeforeAnyColourIsSent)
{
    struct Case {
        const char* why;
        std::function<void(PTSLClient&, Sim&)> arrange;
        Failure expected;
        std::vector<int64_t> sent;
    };
    const Case cases[] = {
        {"release too old", [](PTSLClient& c, Sim&) { c.release = 202506; },
         Failure::unsupported(PTSLCommand::setTrackColor, 202506), {}},
        {"release unknown", [](PTSLClient& c, Sim&) { c.release.reset(); },
         Failure::unsupported(PTSLCommand::setTrackColor, 0), {}},
        {"no scripting version", [](PTSLClient& c, Sim&) { c.serverVersion = 0; },
         Failure::unsupported(PTSLCommand::setTrackColor, 202510), {}},
        {"empty palette", [](PTSLClient&, Sim& sim) { sim.setPalette({}); },
         Failure::wire("Pro Tools listed no track colours"), {Sim::getColorPalette}},
        {"palette read fails", [](PTSLClient&, Sim& sim) { sim.failNext(Sim::getColorPalette, "PT_Busy", "Later."); },
         Failure::commandError("PT_Busy", "Later."), {Sim::getColorPalette}},
        {"track list fails", [](PTSLClient&, Sim& sim) { sim.failNext(Sim::getTrackList, "PT_Busy", "Later."); },
         Failure::commandError("PT_Busy", "Later."), {Sim::getColorPalette, Sim::getTrackList}},
    };
    auto pro = session();
    addColoured("Kick", blue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto& client = *pro->client();
        const auto saved = client;
        pt_.setPalette({red, green, blue, slate});
        c.arrange(client, pt_);
        pt_.clearRequests();
        const auto result = pro->setTrackColours({{"Kick", red}});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(pt_.commandLog(), c.sent);
        client = saved;
    }
    EXPECT_EQ(colourOf("Kick"), blue);
}

TEST_F(ProToolsColouringTest, PaletteKeepsOnlyReadableEntries)
{
    struct Case {
        const char* why;
        Json::Value answer;
        std::vector<int> palette;
    };
    const Case cases[] = {
        {"unreadable entries left out", {{"color_list", {"#ffff0000", "#00ff", "red", "#ff00ff00"}}}, {red, green}},
        {"a list holding a number", {{"color_list", {"#ffff0000", 5}}}, {}},
        {"not a list", {{"color_list", "#ffff0000"}}, {}},
        {"no list", Json::Value::object(), {}},
    };
    auto pro = session();
    for (const auto& c : cases) {
        pt_.setHandler(Sim::getColorPalette, [&](const Sim::Request&) { return Sim::Answer::done(Json::dump(c.answer)); });
        const auto palette = pro->trackColourPalette();
        ASSERT_TRUE(palette) << c.why;
        EXPECT_EQ(*palette, c.palette) << c.why;
    }
}

TEST_F(ProToolsColouringTest, AFailedCommandEndsTheRunAndLeavesWhatWasSet)
{
    auto pro = session();
    addColoured("Kick", blue);
    addColoured("Bass", blue);
    int calls = 0;
    pt_.setHandler(Sim::setTrackColor, [&](const Sim::Request& request) {
        if (++calls == 2) return Sim::Answer::failure("PT_InvalidParameter", "No such colour.");
        carryOut(request);
        return Sim::Answer::done("{}");
    });
    const auto result = pro->setTrackColours({{"Kick", red}, {"Bass", green}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), "PT_InvalidParameter: No such colour.");
    EXPECT_EQ(colourOf("Kick"), red);
    EXPECT_EQ(count(Sim::getTrackList), 1);  // no read-back
}

// Esc pressed while Pro Tools carries out colour command `pressedOn` of three:
// the tracks of the commands that went out keep their records, so they can be
// put back, and nothing more is sent.
TEST_F(ProToolsColouringTest, AStopPartWayKeepsTheRecordsOfWhatWasSent)
{
    struct Case {
        int pressedOn;
        bool answerBusy;  // the command's answer does not come, so its wait ends on the stop
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(fmt::format("pressed on {}, busy {}", c.pressedOn, c.answerBusy));
        DriveStop::resetForTests();
        pt_.edit([](Sim::State& state) { state.tracks.clear(); });
        auto pro = session();
        addColoured("Kick", slate);
        addColoured("Bass", slate);
        addColoured("Pad", slate);
        int calls = 0;
        pt_.setHandler(Sim::setTrackColor, [&](const Sim::Request& request) {
            carryOut(request);
            if (++calls < c.pressedOn) return Sim::Answer::done("{}");
            DriveStop::press();
            return c.answerBusy ? Sim::Answer::busy() : Sim::Answer::done("{}");
        });

        const auto result = pro->setTrackColours({{"Kick", red}, {"Bass", green}, {"Pad", blue}});
        ASSERT_TRUE(result) << result.error().description();
        const std::vector<Change> all{{1, "Kick", slate, red}, {2, "Bass", slate, green}, {3, "Pad", slate, blue}};
        EXPECT_EQ(result->changes, std::vector<Change>(all.begin(), all.begin() + c.pressedOn));
        EXPECT_TRUE(result->stopped);
        EXPECT_FALSE(result->allReadBack());
        EXPECT_TRUE(result->failed.empty());
        EXPECT_EQ(result->summary, fmt::format("Stopped: you pressed Esc. Coloured {} track(s) in Pro Tools before "
                                               "the stop; they were not read back.",
                                               c.pressedOn));
        EXPECT_EQ(count(Sim::setTrackColor), c.pressedOn);

        pt_.setHandler(Sim::setTrackColor, nullptr);
        DriveStop::reset();
        const auto back = pro->putBackTrackColours(result->changes);
        ASSERT_TRUE(back) << back.error().description();
        EXPECT_TRUE(back->allReadBack()) << back->summary;
        for (const char* name : {"Kick", "Bass", "Pad"}) EXPECT_EQ(colourOf(name), slate) << name;
    }
}

TEST_F(ProToolsColouringTest, AFailedReadBackReportsEveryPlannedTrack)
{
    auto pro = session();
    addColoured("Kick", blue);
    addColoured("Snare", blue);
    pt_.setHandler(Sim::setTrackColor, [&](const Sim::Request& request) {
        carryOut(request);
        pt_.failNext(Sim::getTrackList, "PT_Busy", "Later.");
        return Sim::Answer::done("{}");
    });
    const auto result = pro->setTrackColours({{"Kick", red}, {"Snare", red}});
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(result->changes.empty());
    EXPECT_EQ(result->failed, (std::vector<std::string>{"Kick", "Snare"}));
    EXPECT_EQ(result->summary,
              "Coloured 0 track(s) in Pro Tools; 2 did not read back as their colour: \"Kick\", \"Snare\".");
}

TEST_F(ProToolsColouringTest, PuttingBackWithoutAPaletteSendsOnlyNoColour)
{
    auto pro = session();
    pt_.setPalette({});
    addColoured("A", blue);
    addColoured("B", blue);
    addColoured("C", blue);
    addColoured("D", blue);
    const auto back = pro->putBackTrackColours({
        {1, "A", none, blue},
        {2, "B", 0x123456, blue},
        {3, "C", std::nullopt, blue},
        {4, "D", std::nullopt, blue},
    });
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(bodies(Sim::setTrackColor),
              (std::vector<Json::Value>{{{"track_names", {"A"}}, {"color_index", -1}}}));
    EXPECT_EQ(back->changes, (std::vector<Change>{{1, "A", blue, none}}));
    EXPECT_EQ(back->summary, "Put back the colour of 1 track(s) in Pro Tools, each read back. "
                             "2 had a colour that couldn't be read, so they were left.");
    EXPECT_EQ(colourOf("B"), blue);
}

TEST_F(ProToolsColouringTest, SetTrackColourSendsOneCommandAndReadsNothing)
{
    auto pro = session();
    addColoured("Kick", blue);
    ASSERT_TRUE(pro->setTrackColour("Kick", 2));
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::setTrackColor}));
    EXPECT_EQ(lastBody(Sim::setTrackColor), (Json::Value{{"track_names", {"Kick"}}, {"color_index", 2}}));
    EXPECT_EQ(colourOf("Kick"), green);

    pt_.failNext(Sim::setTrackColor, "PT_InvalidParameter", "Colour index 9 is outside the palette.");
    const auto failed = pro->setTrackColour("Kick", 9);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().type, "PT_InvalidParameter");
}

}  // namespace
}  // namespace tavrel
