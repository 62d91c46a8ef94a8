#include "QVXCore/Naming/NameFormat.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(NameFormat, ElevenPlaceholdersInTableOrder) {
    std::vector<std::string> names;
    for (const auto& entry : NameFormat::placeholders()) names.emplace_back(entry.placeholder);
    EXPECT_EQ(names, (std::vector<std::string>{"{name}", "{role}", "{family}", "{FAMILY}", "{n}", "{nn}", "{i}",
                                               "{ii}", "{orig}", "{raw}", "{sub}"}));
    EXPECT_EQ(NameFormat::placeholders()[0].description, "your wording for the role, e.g. 808");
    EXPECT_EQ(NameFormat::placeholders()[3].description, "the family as a short tag: DRM, BASS, INST, VOX, FX, BUS");
    EXPECT_EQ(NameFormat::placeholders()[5].description, "Logic's track number, zero-padded to 2");
    EXPECT_EQ(NameFormat::placeholders()[10].description, "sub-role when there is one, e.g. closed");
    EXPECT_EQ(&NameFormat::placeholders(), &NameFormat::placeholders());
}

TEST(NameFormat, UnknownPlaceholdersInOrderWithRepeats) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"{name}", {}},
        {"", {}},
        {"{Name} {name}", {"{Name}"}},
        {"{family}{FAMILY}{Family}", {"{Family}"}},
        {"{bpm}_{name}_{bpm}{key}", {"{bpm}", "{bpm}", "{key}"}},
        // Not placeholder-shaped: digits, spaces, empty pairs, non-ASCII.
        {"{name1} {} { } {12} {na me} {n\u00E4me}", {}},
        {"{{name}} {{x}}", {"{x}"}},
        {"{a{b}c}", {"{b}"}},
    };
    for (const auto& [format, expected] : cases) EXPECT_EQ(NameFormat::unknownPlaceholders(format), expected) << format;
}

struct RenderCase {
    std::string format;
    TrackRole role;
    std::string wording;
    std::string expected;
    std::int64_t trackNumber = 1;
    std::int64_t index = 1;
    std::optional<std::string> subrole = std::nullopt;
    std::string cleaned = "Kick Punchy";
    std::string original = "KSHMR Kick Punchy 128bpm";
};

TEST(NameFormat, RenderingTable) {
    using R = TrackRole;
    const std::vector<RenderCase> cases{
        // The family rule: the tag is not repeated.
        {"{FAMILY} {name}", R::bass808, "808", "BASS 808"},
        {"{FAMILY} {name}", R::kick, "Kick", "DRM Kick"},
        {"{FAMILY} {name}", R::bass, "Bass", "BASS"},
        {"{FAMILY} {name}", R::bass, "bass", "BASS"},  // ignoring case
        {"{FAMILY} {name}", R::vocalLead, "Vox", "VOX Lead"},
        {"{FAMILY} {name}", R::vocalBacking, "BGV", "VOX BGV"},
        {"{FAMILY} {name}", R::bus, "Bus", "BUS"},
        {"{FAMILY} {name}", R::folder, "Folder", "BUS Folder"},
        {"{FAMILY} {name}", R::fx, "FX", "FX"},
        {"{FAMILY} {name}", R::unknown, "Unknown", "??? Unknown"},
        // The rule tidies only spaces, and only when it applied.
        {"{FAMILY}-{name}", R::bass, "Bass", "BASS-"},
        {"  {FAMILY}   {name} \t", R::bass, "Bass", "BASS"},
        {"{FAMILY}  {name}", R::kick, "Kick", "DRM  Kick"},
        {"{FAMILY}", R::bass, "Bass", "BASS"},
        {"{name} {sub}", R::hat, "Hats", "Hats "},  // no rule, no tidy
        // Numbers.
        {"{nn}_{name}", R::kick, "Kick", "01_Kick"},
        {"{nn}_{name}", R::openHat, "Open Hat", "03_Open Hat", 3},
        {"{nn}", R::kick, "Kick", "100", 100},
        {"{nn}|{n}", R::kick, "Kick", "12|12", 12},
        {"{ii}", R::kick, "Kick", "05", 9, 5},
        {"{i}.{ii}", R::kick, "Kick", "123.123", 1, 123},
        {"{n}", R::kick, "Kick", "0", 0},
        // The other values.
        {"{role} {family}", R::bass808, "808", "bass_808 bass"},
        {"{role} {family}", R::vocalChop, "Vox Chop", "vocal_chop vocals"},
        {"{orig}", R::kick, "Kick", "Kick Punchy"},
        {"{raw}", R::kick, "Kick", "KSHMR Kick Punchy 128bpm"},
        {"{name} {sub}", R::hat, "Hats", "Hats Closed", 1, 1, "closed"},
        {"{sub}", R::hat, "Hats", "Open Top  Hat", 1, 1, "OPEN tOP  hat"},
        {"{sub}", R::hat, "Hats", "\u00C9tat", 1, 1, "\u00E9TAT"},
        // Unknown and placeholder-shaped text.
        {"{Name}", R::kick, "Kick", ""},
        {"{name1} {name}", R::kick, "Kick", "{name1} Kick"},
        {"{} { } {name}", R::kick, "Kick", "{} { } Kick"},
        {"{bpm}{name}{bpm}", R::kick, "Kick", "Kick"},
        {"[{name}]", R::kick, "{oops}", "[]"},
        {"{na{name}me}", R::kick, "Kick", ""},  // the value joins the braces into one shape
        {"{{name}}", R::kick, "Kick", ""},  // "{Kick}" is placeholder-shaped too
        {"{{nn}}", R::kick, "Kick", "{07}", 7},
        // Literal and empty formats.
        {"Track", R::kick, "Kick", "Track"},
        {"", R::kick, "Kick", ""},
    };
    for (const auto& c : cases) {
        const NameFormat::Context context{c.wording, c.role, c.trackNumber, c.index, c.cleaned, c.original, c.subrole};
        EXPECT_EQ(NameFormat::render(c.format, context), c.expected)
            << "format \"" << c.format << "\", role " << c.role.rawValue() << ", wording \"" << c.wording << "\"";
    }
}

// A value holding a known placeholder's text is not expanded again: it is
// dropped like any placeholder-shaped text a value brings in.
TEST(NameFormat, ValuesAreNeverExpandedAgain) {
    const NameFormat::Context context{"{raw}", TrackRole::kick, 4, 2, "{nn} clean", "{name} raw", "{sub}"};
    EXPECT_EQ(NameFormat::render("{name}|{orig}|{raw}|{sub}", context), "| clean| raw|");
}

}  // namespace
}  // namespace tavrel
