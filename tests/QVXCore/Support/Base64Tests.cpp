// Strict Base64 reading.

#include "QVXCore/Support/Base64.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

TEST(Base64, DecodesOnlyWellFormedText) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    for (const Case& c : {Case{"", ""}, Case{"TWFu", "Man"}, Case{"TWE=", "Ma"}, Case{"TQ==", "M"},
                          Case{"AP8A", std::string("\0\xff\0", 3)}, Case{"TWF", std::nullopt},
                          Case{"TW E", std::nullopt}, Case{"TWFu\n", std::nullopt}, Case{"T=E=", std::nullopt},
                          Case{"=TWE", std::nullopt}, Case{"TWFu-_==", std::nullopt}, Case{"TQ==TQ==", std::nullopt},
                          Case{"T===", std::nullopt}})
        EXPECT_EQ(Base64::decodeStrict(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace tavrel::test
