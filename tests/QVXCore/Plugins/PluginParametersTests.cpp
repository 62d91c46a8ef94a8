#include "QVXCore/Plugins/PluginParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

using ParameterUnit::db;
using ParameterUnit::hz;

std::string failureOf(const std::string& text) {
    try {
        ParameterValue::fromJson(*Json::parse(text));
    } catch (const ParameterDecodeFailure& failure) {
        return failure.what();
    }
    return "read";
}

TEST(PluginParametersTest, ValuesAndSettingsRoundTripThroughTheirJsonForm) {
    const auto minus18 = ParameterValue::number(-18, db);
    EXPECT_EQ(Json::dump(minus18.toJson()), R"({"number":{"_0":-18,"_1":"db"}})");
    for (const auto& value : {minus18, ParameterValue::choice("Vintage Opto"), ParameterValue::on(false),
                              ParameterValue::number(0.25, ParameterUnit::seconds)})
        EXPECT_EQ(ParameterValue::fromJson(*Json::parse(Json::dump(value.toJson()))), value);
    const ParameterSetting setting{{"Threshold", "Thresh"}, minus18, true};
    EXPECT_EQ(ParameterSetting::fromJson(setting.toJson()), setting);
    const AudioUnitRef ref{"Maker", "Comp"};
    EXPECT_EQ(AudioUnitRef::fromJson(ref.toJson()), ref);
    // An unknown key beside the case is ignored.
    EXPECT_EQ(ParameterValue::fromJson(*Json::parse(R"({"number":{"_0":1,"_1":"ms"},"other":1})")),
              ParameterValue::number(1, ParameterUnit::ms));
}

TEST(PluginParametersTest, ReadingRefusesWhatBreaksTheForm) {
    const std::string keys = "Invalid number of keys found, expected one.";
    EXPECT_EQ(failureOf(R"({"number":{"_0":1,"_1":"db"},"choice":{"_0":"x"}})"), keys);
    EXPECT_EQ(failureOf("{}"), keys);
    EXPECT_EQ(failureOf(R"({"other":{"_0":1}})"), keys);
    for (const char* bad : {R"({"number":{"_0":1,"_1":"DB"}})", R"({"number":{"_0":1}})",
                            R"({"number":{"_0":"1","_1":"db"}})", R"({"choice":{"_0":3}})", R"({"on":{"_0":1}})",
                            R"({"on":{}})", R"({"on":true})", "[]"})
        EXPECT_NE(failureOf(bad), "read") << bad;
    const auto setting = [](const char* text) { return ParameterSetting::fromJson(*Json::parse(text)); };
    EXPECT_THROW(setting(R"({"names":["A"],"value":{"on":{"_0":true}}})"), ParameterDecodeFailure);
    EXPECT_THROW(setting(R"({"names":"A","value":{"on":{"_0":true}},"exact":true})"), ParameterDecodeFailure);
    EXPECT_THROW(AudioUnitRef::fromJson(*Json::parse(R"({"maker":"M"})")), ParameterDecodeFailure);
    const auto loose = setting(R"({"names":["A"],"value":{"on":{"_0":true}},"exact":false})");
    EXPECT_NE(loose, setting(R"({"names":["A"],"value":{"on":{"_0":true}},"exact":true})"));
}

TEST(PluginParametersTest, EqualityIsExact) {
    EXPECT_NE(ParameterValue::number(1, db), ParameterValue::number(1, hz));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(ParameterValue::number(nan, db), ParameterValue::number(nan, db));
    EXPECT_NE((AudioUnitRef{"maker", "N"}), (AudioUnitRef{"Maker", "N"}));
    EXPECT_NE(std::hash<AudioUnitRef>{}({"A", "B"}), std::hash<AudioUnitRef>{}({"B", "A"}));
    EXPECT_EQ(parameterUnitFromRawValue("seconds"), ParameterUnit::seconds);
    EXPECT_EQ(parameterUnitFromRawValue("Hz"), std::nullopt);
}

TEST(PluginParametersTest, KeysAndTheControlNamesDesignate) {
    using PluginParameterNames::index;
    using PluginParameterNames::key;
    EXPECT_EQ(key("Threshold (dB):"), "thresholddb");
    EXPECT_EQ(key("Side-Chain"), key("side chain"));
    EXPECT_EQ(key("Énergie 2"), "énergie2");
    EXPECT_EQ(key("%:()"), "");
    using Names = std::vector<std::string>;
    EXPECT_EQ(index(Names{"A", "B"}, Names{"B", "A"}), 1u);
    EXPECT_EQ(index(Names{"A", "B"}, Names{"X", "B"}), 1u);
    EXPECT_EQ(index(Names{"A", "B"}, Names{"A", "A", "B"}), std::nullopt);
    EXPECT_EQ(index(Names{""}, Names{"-", "()"}), std::nullopt);
    EXPECT_EQ(index(Names{"Q"}, Names{"X"}), std::nullopt);
}

TEST(PluginParametersTest, ShownTextsReadAsNumbers) {
    struct Case {
        const char* shown;
        ParameterUnit unit;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"\xE2\x88\x92" "3,5 dB", db, -3.5},
        {"1.2 kHz", hz, 1200},  {"1.2k", hz, 1200},      {"440 Hz", hz, 440},   {"440", hz, 440},
        {"440 dB", hz, {}},     {"0.5 s", ParameterUnit::ms, 500},              {"0.5 sec", ParameterUnit::ms, 500},
        {"20 ms", ParameterUnit::ms, 20},               {"20 Hz", ParameterUnit::ms, {}},
        {"250 ms", ParameterUnit::seconds, 0.25},       {"2 s", ParameterUnit::seconds, 2},
        {"4.0:1", ParameterUnit::ratio, 4},             {"50%", ParameterUnit::percent, 50},
        {"50 dB", ParameterUnit::percent, {}},          {"Gain: -3 dB", db, -3},
        {"+6 dB", db, 6},       {".5", ParameterUnit::plain, 0.5},              {"Off", ParameterUnit::plain, {}},
        {"\xE2\x88\x9E", db, {}},
    };
    for (const auto& c : cases) {
        const auto read = ParameterDisplay::number(c.shown, c.unit);
        ASSERT_EQ(read.has_value(), c.number.has_value()) << c.shown;
        if (read) {
            EXPECT_NEAR(*read, *c.number, 1e-9) << c.shown;
        }
    }
}

TEST(PluginParametersTest, WhatAShownTextShows) {
    using ParameterDisplay::shows;
    using ParameterDisplay::tolerance;
    EXPECT_EQ(tolerance(400), 2);
    EXPECT_EQ(tolerance(-2), 0.01);
    EXPECT_TRUE(shows("402 Hz", ParameterValue::number(400, hz), 2));
    EXPECT_FALSE(shows("402.5 Hz", ParameterValue::number(400, hz), 2));
    EXPECT_FALSE(shows("Off", ParameterValue::number(0, db), 100));
    EXPECT_TRUE(shows("Vintage-Opto", ParameterValue::choice("vintage opto"), 0));
    EXPECT_TRUE(shows("Enabled", ParameterValue::on(true), 0));
    EXPECT_TRUE(shows("OUT", ParameterValue::on(false), 0));
    EXPECT_FALSE(shows("Bypass", ParameterValue::on(true), 0));
    EXPECT_FALSE(shows("Bypass", ParameterValue::on(false), 0));
}

}  // namespace
}  // namespace tavrel
