#include "QVXCore/ProTools/ProToolsBounce.h"
#include "QVXCore/ProTools/ProToolsMixSource.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(ProToolsMixSource, KnownMainOutputsInOrder)
{
    const std::vector<ProToolsMixSource> expected{
        {"PhysicalOut", "Out 1-2"}, {"Bus", "Out 1-2"},  {"PhysicalOut", "Main Out"},
        {"Bus", "Main Out"},        {"PhysicalOut", "Main"}, {"Bus", "Main"},
        {"PhysicalOut", "Analog 1-2"},
    };
    EXPECT_EQ(ProToolsMixSource::knownMainOutputs(), expected);
    EXPECT_EQ(ProToolsMixSource({"Bus", "Out 3-4"}).text(), "Out 3-4");
}

TEST(ProToolsMixSource, IsListed)
{
    const std::vector<ProToolsMixSource> sources{{"Output", "Mix Bus"}};
    const std::optional<ProToolsMixSource> preferred = ProToolsMixSource{"Bus", "Print"};
    struct Case {
        const char* type;
        const char* name;
        bool withPreferred;
        bool listed;
    };
    const Case cases[] = {
        {"Bus", "Print", true, true},           // the preferred source
        {"Bus", "Print", false, false},         // ... only when given
        {"Output", "Mix Bus", false, true},     // from the list
        {"Bus", "Mix Bus", false, false},       // type must match too
        {"Output", "mix bus", false, false},    // case-sensitive name
        {"PhysicalOut", "Main", false, true},   // a known main output
        {"Bus", "Analog 1-2", false, false},    // known only as PhysicalOut
        {"physicalout", "Main", false, false},  // case-sensitive type
        {"PhysicalOut", "Main ", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProToolsMixSource::isListed(c.type, c.name, sources,
                                              c.withPreferred ? preferred : std::nullopt),
                  c.listed)
            << c.type << " / " << c.name;
}

TEST(ProToolsMixSource, MixSourceFailureTexts)
{
    struct Case {
        const char* text;
        bool about;
    };
    const Case cases[] = {
        {"PT_UnknownError: The mix source was not found", true},
        {"THE MIX SOURCE WAS NOT FOUND", true},
        {"Several Mix Sources Are Present with that name", true},
        {"mix source not found", false},
        {"The bounce was cancelled", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isProToolsMixSourceFailure(c.text), c.about) << c.text;
}

}  // namespace
}  // namespace tavrel
