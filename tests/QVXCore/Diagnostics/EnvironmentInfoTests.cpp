#include "QVXCore/Diagnostics/EnvironmentInfo.h"

#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(EnvironmentInfo, SystemVersionHasThreeNumbers) {
    struct Case {
        const char* osRelease;
        const char* expected;
    };
    for (const auto& c : {Case{"NAME=\"Debian\"\nVERSION_ID=\"12\"\n", "12.0.0"},
                          Case{"VERSION_ID=24.04\n", "24.4.0"}, Case{"VERSION_ID='3.19.1'\n", "3.19.1"},
                          Case{"ID=arch\n", "0.0.0"}, Case{"OTHER_VERSION_ID=7\n", "0.0.0"}})
        EXPECT_EQ(EnvironmentInfo::osVersionFrom(c.osRelease), c.expected) << c.osRelease;
}

TEST(EnvironmentInfo, LanguagesAreTagsAtMostFour) {
    using L = std::vector<std::string>;
    EXPECT_EQ(EnvironmentInfo::languagesFrom(std::nullopt, "en_GB.UTF-8"), L{"en-GB"});
    EXPECT_EQ(EnvironmentInfo::languagesFrom("de_DE:en_GB:fr:it:es:ja", "C"), (L{"de-DE", "en-GB", "fr", "it"}));
    EXPECT_EQ(EnvironmentInfo::languagesFrom("", "C.UTF-8"), L{});
    EXPECT_EQ(EnvironmentInfo::languagesFrom(std::nullopt, std::nullopt), L{});
}

TEST(EnvironmentInfo, CurrentIsUTCWithWholeSeconds) {
    platform::ScopedManualClock clock;  // 2027-01-15T08:00:00Z
    const auto info = EnvironmentInfo::current();
    EXPECT_EQ(info.generatedAt, "2027-01-15T08:00:00Z");
    EXPECT_EQ(info.architecture, "x86_64");
    EXPECT_FALSE(info.appVersion.empty());
    EXPECT_LE(info.systemLanguages.size(), 4u);
}

}  // namespace
}  // namespace tavrel
