// Inflating set files: limits to the byte, short and damaged streams, the
// kinds of wrapping zlib tells apart, and the 4 GiB input bound.

#include "QVXCore/Live/Gzip.h"

#include "LiveFixtures.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace tavrel::test {
namespace {

// Several output buffers' worth, not too regular.
std::string sampleText(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i) text += "<Event Time=\"" + std::to_string(i * 7 % 1013) + "\"/>";
    text.resize(size);
    return text;
}

TEST(Gzip, InflatesAcrossManyBuffersUpToExactlyTheLimit) {
    const std::string text = sampleText(300'000);
    const std::string packed = gzipped(text);
    ASSERT_TRUE(Gzip::hasMagic(packed));

    EXPECT_EQ(Gzip::gunzip(packed, text.size()), text);
    EXPECT_EQ(Gzip::gunzip(packed, text.size() - 1), std::unexpected(Gzip::Failure::tooLarge));
    EXPECT_EQ(Gzip::gunzip(gzipped(""), 0), std::string());
    EXPECT_EQ(Gzip::gunzip(gzipped("x"), 0), std::unexpected(Gzip::Failure::tooLarge));
}

TEST(Gzip, DamagedOrUnwrappedStreamsAreCorrupt) {
    const std::string packed = gzipped(sampleText(100'000));
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"first 100 bytes", packed.substr(0, 100)},
        {"all but the last byte", packed.substr(0, packed.size() - 1)},
        {"signature then text", "\x1f\x8b<Ableton>"},
        {"raw deflate", deflated("<Ableton/>", -15)},
        {"plain XML", "<Ableton/>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gzip::gunzip(c.data, Gzip::setSizeLimit), std::unexpected(Gzip::Failure::corrupt)) << c.what;

    std::string flipped = packed;
    flipped[flipped.size() / 2] ^= 0x55;
    EXPECT_FALSE(Gzip::gunzip(flipped, Gzip::setSizeLimit).has_value());
}

TEST(Gzip, ZlibWrappingInflatesAndOnlyTheFirstMemberCounts) {
    EXPECT_EQ(Gzip::gunzip(deflated("<Ableton/>", 15), 100), "<Ableton/>");
    EXPECT_EQ(Gzip::gunzip(gzipped("first") + gzipped("second"), 100), "first");
    EXPECT_EQ(Gzip::gunzip(gzipped("first") + "trailing junk", 100), "first");

    EXPECT_FALSE(Gzip::hasMagic("\x1f"));
    EXPECT_FALSE(Gzip::hasMagic("<?xml"));
}

TEST(Gzip, InputsOf4GiBAreRefusedUnread) {
    // Reserved address space only: the refusal must come before any byte is read.
    const std::size_t size = Gzip::inputLimit;
    void* region = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) GTEST_SKIP() << "no room for 4 GiB of address space";
    const std::string_view huge(static_cast<const char*>(region), size);
    EXPECT_EQ(Gzip::gunzip(huge, Gzip::setSizeLimit), std::unexpected(Gzip::Failure::corrupt));
    ::munmap(region, size);
}

}  // namespace
}  // namespace tavrel::test
