// Comparing plug-in parameter names.

#include "QVXCore/Plugins/PluginParameterNames.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using namespace PluginParameterNames;
using Strings = std::vector<std::string>;

TEST(PluginParameterNames, NormalisedKeepsLettersMarksAndDigits) {
    struct Case {
        const char* text;
        const char* plain;
    };
    for (const Case& c : {Case{"UAD Antares Auto-Tune", "uadantaresautotune"}, Case{"Scale/Chord Type", "scalechordtype"},
                          Case{"", ""}, Case{"-- / --", ""}, Case{"Tonhöhe ½", "tonhöhe½"},
                          Case{"Ключ №2", "ключ2"}, Case{"C\u266F Minor", "cminor"}})
        EXPECT_EQ(normalised(c.text), c.plain) << c.text;
}

TEST(PluginParameterNames, UniqueIndexStopsAtAnAmbiguousCandidate) {
    const Strings names{"Retune Speed", "Key", "Root Note", "Scale"};
    EXPECT_EQ(uniqueIndex({"Key", "Root Note"}, names), 1u);
    EXPECT_EQ(uniqueIndex({"Tonic", "root-note"}, names), 2u);
    EXPECT_EQ(uniqueIndex({"Key", "Root Note"}, {"Key", "KEY", "Root Note"}), std::nullopt);
    EXPECT_EQ(uniqueIndex({"Tonic"}, names), std::nullopt);
    EXPECT_EQ(uniqueIndex({}, names), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
