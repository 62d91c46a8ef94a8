// The drum sidecar's reading and the fixed filterbank, without the runtime.
#include "Engine/DrumModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

namespace tavrel::test::engine {
namespace {

std::string failureOf(const std::string& text) {
    try {
        v2m::readSidecar(text, "/m/kit.json");
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

TEST(EngineDrumSidecar, ReadsKeysByTheirPatterns) {
    const auto s = v2m::readSidecar(
        R"({"name": "x", "classes": ["kick", "snare", "hihat_closed"], "thresholds": [0.5, 1e-1, -.3],
            "output_gm": {"kick": 36, "snare": 38, "kick": 35, "cowbell": 56}, "gate_db": -35.5})",
        "/m/kit.json");
    EXPECT_EQ(s.classes, (std::vector<std::string>{"kick", "snare", "hihat_closed"}));
    EXPECT_EQ(s.thresholds, (std::vector<double>{0.5, 0.1, -0.3}));
    EXPECT_EQ(s.outputGm, (std::map<std::string, int32_t>{{"kick", 35}, {"snare", 38}, {"cowbell", 56}}));
    EXPECT_TRUE(s.hasGate);
    EXPECT_EQ(s.gateDb, -35.5);
    EXPECT_LT(s.snareClapBoth, 0);
}

TEST(EngineDrumSidecar, OptionalKeys) {
    const std::string base = R"("classes": ["snare", "clap"], "thresholds": [0.5, 0.5])";
    struct Case {
        std::string extra;
        bool hasGate;
        double snareClapBoth;
    };
    const Case cases[] = {
        {"", false, -1.0},
        {R"(, "snare_clap_both": 0)", false, 0.0},
        {R"(, "snare_clap_both": -0.2)", false, -0.2},
        {R"(, "snare_clap_both": 0.5, "gate_db": -40)", true, 0.5},
    };
    for (const Case& c : cases) {
        const auto s = v2m::readSidecar("{" + base + c.extra + "}", "/m/kit.json");
        EXPECT_EQ(s.hasGate, c.hasGate) << c.extra;
        EXPECT_EQ(s.snareClapBoth, c.snareClapBoth) << c.extra;
        if (!c.hasGate) {
            EXPECT_EQ(s.gateDb, -40.0);
        }
    }
}

TEST(EngineDrumSidecar, Refusals) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {R"({"classes": "kick", "thresholds": [0.5]})", "no classes in /m/kit.json"},
        {R"({"classes": ["kick"]})", "no thresholds in /m/kit.json"},
        {R"({"classes": [], "thresholds": []})", "bad classes/thresholds in /m/kit.json"},
        {R"({"classes": ["kick", "snare"], "thresholds": [0.5]})", "bad classes/thresholds in /m/kit.json"},
        // Numbers the pattern takes but no conversion reads name their key.
        {R"({"classes": ["kick"], "thresholds": [0.5], "gate_db": .})",
         "cannot read \".\" as a number for gate_db in /m/kit.json"},
        {R"({"classes": ["kick"], "thresholds": [0.5], "snare_clap_both": +.})",
         "cannot read \"+.\" as a number for snare_clap_both in /m/kit.json"},
        {R"({"classes": ["kick"], "thresholds": [0.5], "output_gm": {"kick": 99999999999}})",
         "cannot read \"99999999999\" as a note for output_gm in /m/kit.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.text), c.message) << c.text;
}

TEST(EngineDrumFilterbank, EightyFourNormalisedTriangles) {
    const auto bank = v2m::makeFilterbank();
    ASSERT_EQ(bank.bandCount, 84);
    ASSERT_EQ(bank.weights.size(), 84u * 1024u);
    ASSERT_EQ(bank.centres.size(), 84u);
    const double binHz = 44100.0 / 2048.0;
    for (int b = 0; b < 84; ++b) {
        const double* row = bank.weights.data() + b * 1024;
        EXPECT_NEAR(std::accumulate(row, row + 1024, 0.0), 1.0, 1e-12) << b;
        if (b > 0) {
            EXPECT_GT(bank.centres[b], bank.centres[b - 1]) << b;
        }
    }
    // The semitones fall on 86 distinct bins from 1 to 925: bands are centred
    // on the 2nd to the 85th, the lowest one bin wide on each side.
    EXPECT_EQ(bank.centres[0], 2 * binHz);
    EXPECT_EQ(bank.centres[1], 3 * binHz);
    EXPECT_EQ(bank.centres[83], 873 * binHz);
    EXPECT_EQ(bank.weights[0 * 1024 + 1], 0.0);
    EXPECT_EQ(bank.weights[0 * 1024 + 2], 1.0);
    EXPECT_EQ(bank.weights[0 * 1024 + 3], 0.0);
}

}  // namespace
}  // namespace tavrel::test::engine
