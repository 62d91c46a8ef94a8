#include "QVXCore/Support/SafeUnpack.h"

#include "TestSupport/TestSupport.h"
#include "tests/QVXCore/Update/UpdateArchives.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Kind = SafeUnpack::Refusal::Kind;

TEST(SafeUnpack, CapsOnEntriesBytesAndRatio) {
    struct Case {
        const char* what;
        std::vector<test::Entry> entries;
        SafeUnpack::Limits limits;
        std::optional<Kind> refused;
    } cases[] = {
        {"as many entries as allowed", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {3, UINT64_MAX, 0}, std::nullopt},
        {"one entry more", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, {3, UINT64_MAX, 0}, Kind::tooMany},
        {"as many bytes as allowed", {{"a", "12345"}, {"b", "12345"}}, {100, 10, 0}, std::nullopt},
        {"one byte more", {{"a", "12345"}, {"b", "123456"}}, {100, 10, 0}, Kind::tooLarge},
        {"a file that packs far too well", {{"zeros", std::string(1 << 20, '\0')}}, {100, UINT64_MAX, 100}, Kind::tooLarge},
        {"the same under a looser ratio", {{"zeros", std::string(1 << 20, '\0')}}, {100, UINT64_MAX, 10000}, std::nullopt},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        fs::create_directory(dir / "into");
        test::writeArchive(dir / "a.tar.gz", c.entries);
        auto unpacked = SafeUnpack::unpack(dir / "a.tar.gz", dir / "into", c.limits);
        if (!c.refused) {
            EXPECT_TRUE(unpacked) << c.what;
        } else {
            ASSERT_FALSE(unpacked) << c.what;
            EXPECT_EQ(unpacked.error().kind, *c.refused) << c.what;
        }
    }
}

TEST(SafeUnpack, WhatIsNotAnArchiveOrIsCutShort) {
    test::TempDir dir;
    fs::create_directory(dir / "into");
    ASSERT_TRUE(Files::writeAtomically(dir / "text.zip", "just some text"));
    EXPECT_EQ(SafeUnpack::unpack(dir / "text.zip", dir / "into").error().kind, Kind::notAnArchive);

    test::writeArchive(dir / "whole.tar.gz", {{"a", std::string(200000, 'x')}, {"b", "y"}});
    const auto bytes = *Files::read(dir / "whole.tar.gz", 1 << 20);
    ASSERT_TRUE(Files::writeAtomically(dir / "cut.tar.gz", bytes.substr(0, bytes.size() / 2)));
    auto cut = SafeUnpack::unpack(dir / "cut.tar.gz", dir / "into");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, Kind::damaged);
}

}  // namespace
}  // namespace tavrel
