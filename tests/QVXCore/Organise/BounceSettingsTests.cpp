#include "QVXCore/Organise/BounceOptions.h"
#include "QVXCore/Organise/BouncePattern.h"
#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/Support/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using Box = BounceOptions::Box;
using Normalize = DeliverySpec::Normalize;

TEST(BounceSpecTest, ReadsOnlyWhatItMustAndWritesBackTheSameKeys) {
    const auto spec =
        BounceSpec::decode(R"({"printEffects":true,"includeAutomation":false,"normalize":"Overload Protection Only"})");
    ASSERT_TRUE(spec);
    EXPECT_EQ(*spec, BounceSpec(true, false, Normalize::overloadProtectionOnly));
    EXPECT_EQ(spec->toJson(), Json::parse(R"({"printEffects":true,"includeAutomation":false,
                                              "normalize":"Overload Protection Only"})"));

    BounceSpec full(false, true, Normalize::on, true, BounceLength::regionsOnly);
    full.regions = BounceOptions{};
    EXPECT_EQ(BounceSpec::decode(full.encoded()), full);
}

TEST(BounceSpecTest, RefusesUnknownOrMissingValuesWhole) {
    for (const char* json : {
             R"({"printEffects":true,"includeAutomation":false,"normalize":"off"})",
             R"({"printEffects":true,"includeAutomation":false,"normalize":"Off","length":"regions"})",
             R"({"printEffects":true,"normalize":"Off"})",
             R"({"printEffects":"yes","includeAutomation":false,"normalize":"Off"})",
             R"({"printEffects":true,"includeAutomation":false,"normalize":"Off","regions":[]})",
             R"([true])",
         })
        EXPECT_EQ(BounceSpec::decode(json), std::nullopt) << json;
    // Null optionals read as absent.
    EXPECT_EQ(BounceSpec::decode(R"({"printEffects":true,"includeAutomation":true,"normalize":"On",
                                     "length":null,"regions":null,"leaveLogicsName":null})"),
              BounceSpec(true, true, Normalize::on));
}

TEST(BounceSpecTest, AbsentAndWholeTrackLengthsDiffer) {
    EXPECT_NE(BounceSpec(true, true, Normalize::off), BounceSpec(true, true, Normalize::off, {}, BounceLength::wholeTrack));
    EXPECT_EQ(bounceLengthFromRawValue("regionsOnly"), BounceLength::regionsOnly);
    EXPECT_EQ(bounceLengthFromRawValue("RegionsOnly"), std::nullopt);
}

TEST(BounceSpecTest, RegionOptionsAlwaysANewTrackPerRegionWithTheSpecsEffectsAndAutomation) {
    const auto plain = BounceSpec(true, false, Normalize::on).regionOptions();
    EXPECT_EQ(plain.destination, BounceOptions::Destination::newTrack);
    EXPECT_EQ(plain.files, BounceOptions::Files::perRegion);
    EXPECT_EQ(plain.source, BounceOptions::Source::mute);
    EXPECT_EQ(plain.boxes, (std::map<Box, bool>{{Box::tailInFile, true},
                                                {Box::volumePanAutomation, false},
                                                {Box::bypassEffects, false}}));
    EXPECT_EQ(plain.normalize, Normalize::on);

    BounceSpec withRegions(false, true, Normalize::off);
    BounceOptions chosen;
    chosen.destination = BounceOptions::Destination::selectedTrack;
    chosen.source = BounceOptions::Source::remove;
    chosen.boxes = {{Box::secondLoopPass, true}, {Box::volumePanAutomation, false}};
    chosen.normalize = Normalize::on;
    withRegions.regions = chosen;
    const auto options = withRegions.regionOptions();
    EXPECT_EQ(options.destination, BounceOptions::Destination::newTrack);
    EXPECT_EQ(options.files, BounceOptions::Files::perRegion);
    EXPECT_EQ(options.source, BounceOptions::Source::remove);
    EXPECT_TRUE(options.isOn(Box::secondLoopPass));
    EXPECT_TRUE(options.isOn(Box::bypassEffects));
    EXPECT_TRUE(options.isOn(Box::volumePanAutomation));
    EXPECT_EQ(options.normalize, Normalize::off);
}

TEST(BouncePatternTest, MatchesByExactNameThenFamilyThenFragment) {
    struct Case {
        BouncePattern pattern;
        std::string name;
        TrackRole role;
        bool matches;
    };
    const std::vector<Case> cases{
        {BouncePattern::all(), "", TrackRole::unknown, true},
        {BouncePattern::all(), "Anything", TrackRole::fx, true},
        {{{}, {}, {"Keys"}}, "keys", TrackRole::keys, false},
        {{{}, {}, {"Keys"}}, "Keys", TrackRole::keys, true},
        {{{}, {"KEYS"}, {}}, "keys", TrackRole::keys, true},
        {{{"bass"}, {"synth"}, {}}, "Synth Bass", TrackRole::lead, false},
        {{{"bass"}, {"synth"}, {}}, "Synth Bass", TrackRole::subBass, true},
        {{{"instrument"}, {}, {}}, "Bell", TrackRole::bell, true},
        {{{"routing"}, {}, {}}, "Bus", TrackRole::folder, true},
        {{{}, {"pad", "arp"}, {}}, "Warm Pad", TrackRole::pad, true},
        {{{}, {"pad", "arp"}, {}}, "Lead", TrackRole::lead, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pattern.matches(c.name, c.role), c.matches) << c.name << " as " << c.role.rawValue();
}

TEST(BouncePatternTest, JsonNeedsAllThreeKeys) {
    const BouncePattern pattern{{"drums", "bass"}, {"kick"}, {"Kick In"}};
    EXPECT_EQ(BouncePattern::decode(Json::dump(pattern.toJson())), pattern);
    EXPECT_EQ(Json::dump(BouncePattern::all().toJson()), R"({"families":[],"nameContains":[],"onlyTracks":[]})");
    EXPECT_EQ(BouncePattern::decode(R"({"families":[],"nameContains":[]})"), std::nullopt);
}

TEST(BounceOptionsTest, ReadsLenientlyKeyByKey) {
    BounceOptions allOff;
    allOff.boxes.clear();
    BounceOptions perTrack;
    perTrack.files = BounceOptions::Files::perTrack;
    perTrack.boxes = {{Box::bypassEffects, true}};
    struct Case {
        const char* json;
        BounceOptions expected;
    };
    const std::vector<Case> cases{
        {"{}", BounceOptions{}},
        {R"({"boxes":[]})", allOff},
        {R"({"files":"one file per track","destination":"selected track"})", BounceOptions{}},
        {R"({"destination":null,"normalize":7,"source":"mute"})", BounceOptions{}},
        {R"({"boxes":["Bypass Effect Plug-ins"]})", BounceOptions{}},
        {R"({"boxes":["Bypass Effect Plug-ins",true,"Nope",false]})", BounceOptions{}},
        {R"({"boxes":["Bypass Effect Plug-ins",1]})", BounceOptions{}},
        {R"({"files":"One File per Track","boxes":["Bypass Effect Plug-ins",true],"extra":1})", perTrack},
    };
    for (const auto& c : cases) EXPECT_EQ(BounceOptions::decode(c.json), c.expected) << c.json;
    EXPECT_EQ(BounceOptions::decode("[]"), std::nullopt);
    EXPECT_EQ(BounceOptions::decode("not json"), std::nullopt);
    EXPECT_THROW(BounceOptions::fromJson(Json::parse("3").value()), nlohmann::json::exception);
}

TEST(BounceOptionsTest, DefaultValueAndWrittenBoxes) {
    const BounceOptions defaults;
    EXPECT_EQ(defaults.destination, BounceOptions::Destination::newTrack);
    EXPECT_EQ(defaults.files, BounceOptions::Files::one);
    EXPECT_EQ(defaults.source, BounceOptions::Source::mute);
    EXPECT_EQ(defaults.boxes, BounceOptions::defaultBoxes());
    EXPECT_EQ(defaults.normalize, Normalize::off);
    EXPECT_EQ(BounceOptions::decode(defaults.encoded()), defaults);

    BounceOptions changed;
    changed.setOn(Box::tailInFile, false);
    const auto boxes = changed.toJson()["boxes"];
    EXPECT_EQ(boxes, Json::parse(R"(["Include Audio Tail in File",false,"Include Volume/Pan Automation",true])"));
    EXPECT_FALSE(changed.isOn(Box::secondLoopPass));

    const auto spec = defaults.bounceSpec();
    EXPECT_TRUE(spec.printEffects);
    EXPECT_TRUE(spec.includeAutomation);
    EXPECT_EQ(spec.normalize, Normalize::off);
    EXPECT_EQ(spec.regions, defaults);
    EXPECT_EQ(spec.length, std::nullopt);
    EXPECT_EQ(spec.leaveLogicsName, std::nullopt);
}

TEST(BounceOptionsTest, FindControlNormalisesTitlesButNotRoles) {
    auto control = [](std::string role, std::optional<std::string> title, std::optional<std::string> desc = {}) {
        DialogControl c;
        c.role = std::move(role);
        c.title = std::move(title);
        c.desc = std::move(desc);
        return c;
    };
    const std::string box = "Include Audio Tail in File";
    for (const std::string& title : std::vector<std::string>{box + "\u2026", box + "...", "  include audio tail in file\t"}) {
        const std::vector<DialogControl> controls{control("AXButton", box), control("AXCheckBox", title)};
        const auto found = BounceOptions::findControl(box, "AXCheckBox", controls);
        ASSERT_TRUE(found) << title;
        EXPECT_EQ(found->title, title);
    }
    EXPECT_EQ(BounceOptions::findControl(box, "AXCheckBox", {control("AXButton", box)}), std::nullopt);
    EXPECT_TRUE(BounceOptions::findControl("Don’t Save", "AXButton", {control("AXButton", {}, "Don't save")}));
}

TEST(BounceOptionsTest, CheckListsWrongBeforeMissingAndGreyedBoxesApart) {
    auto control = [](std::string role, std::string title, std::string value, std::optional<bool> enabled = {}) {
        DialogControl c;
        c.role = std::move(role);
        c.title = std::move(title);
        c.value = std::move(value);
        c.enabled = enabled;
        return c;
    };
    BounceOptions wanted;
    wanted.source = BounceOptions::Source::leave;
    std::vector<DialogControl> controls{
        control("AXRadioButton", "New Track", "1"),
        control("AXRadioButton", "Leave", "0", false),
        control("AXPopUpButton", "", "One File"),
        control("AXPopUpButton", "", "On"),
        control("AXCheckBox", "Include Instrument Multi-Outputs", "1", false),
        control("AXCheckBox", "Bypass Effect Plug-ins", "0"),
        control("AXCheckBox", "Bounce Second Loop Pass", "0", false),
        control("AXCheckBox", "Include Audio Tail in File", "1"),
        control("AXCheckBox", "Include Volume/Pan Automation", "0"),
    };
    const auto check = wanted.check(controls);
    EXPECT_EQ(check.wrong, (std::vector<std::string>{"Leave (greyed out)", "Off", "Include Volume/Pan Automation"}));
    EXPECT_EQ(check.missing, (std::vector<std::string>{"Include Audio Tail in Region"}));
    EXPECT_EQ(check.notOffered, (std::vector<std::string>{"Include Instrument Multi-Outputs"}));
    EXPECT_FALSE(check.passed());
}

TEST(BounceSettingsStoreTest, StoredValuesReadBackAndOddOnesFallBack) {
    SettingsStore settings("unused", true);
    EXPECT_EQ(storedBounceLength(settings), std::nullopt);
    EXPECT_EQ(BounceOptions::stored(settings), BounceOptions{});
    ASSERT_TRUE(storeBounceLength(settings, BounceLength::regionsOnly));
    EXPECT_EQ(settings.value("bounceLength"), Json::Value("regionsOnly"));
    EXPECT_EQ(storedBounceLength(settings), BounceLength::regionsOnly);
    BounceOptions options;
    options.files = BounceOptions::Files::perRegion;
    ASSERT_TRUE(options.store(settings));
    EXPECT_EQ(BounceOptions::stored(settings), options);

    for (const char* odd : {R"("regions")", "3", R"({"length":"regionsOnly"})"}) {
        settings.setValue("bounceLength", Json::parse(odd).value());
        EXPECT_EQ(storedBounceLength(settings), std::nullopt) << odd;
    }
    for (const char* odd : {"[]", R"("One File")", "null"}) {
        settings.setValue("bounceOptions", Json::parse(odd).value());
        EXPECT_EQ(BounceOptions::stored(settings), BounceOptions{}) << odd;
    }
}

}  // namespace
}  // namespace tavrel
