#include "QVXCore/DAW/ArrangementPicture.h"

#include "QVXCore/Support/Places.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel::ArrangementPicture {
namespace {

TEST(ArrangementPicture, PathHashIsFNV1a64) {
    EXPECT_EQ(pathHash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(pathHash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(pathHash("foobar"), 0x85944171f73967e8ull);
    // UTF-8 bytes, not characters.
    EXPECT_NE(pathHash("/Songs/Caf\xC3\xA9.als"), pathHash("/Songs/Cafe\xCC\x81.als"));
}

TEST(ArrangementPicture, CacheFolderFromEnvironmentElseProductCaches) {
    const auto fallback = Places::productCaches() / "Arrangement Pictures";
    EXPECT_EQ(cacheFolder(), fallback);
    setenv("TAVREL_PICTURE_CACHE", "", 1);
    EXPECT_EQ(cacheFolder(), fallback);
    setenv("TAVREL_PICTURE_CACHE", "/tmp/pictures", 1);
    EXPECT_EQ(cacheFolder(), std::filesystem::path("/tmp/pictures"));
    unsetenv("TAVREL_PICTURE_CACHE");
}

TEST(ArrangementPicture, OutputNamesInPlainBytes) {
    using namespace std::string_literals;
    const std::string plain =
        "\x01\x02Main Out L/R\x00"s       // twice
        "\x05Out 1-2\x00\x00"s            // once, ranks after the equal-count names by text
        "\xFFMain Out L/R\x03"s
        "Bus 3-4\x00" "Bus 3-4\x00"s       // twice
        "Out 3-4\x7FOut 3-4\x80"s         // twice; 0x7F and 0x80 end runs
        "Audio 1\x00"s                    // no output ending
        " Main L/R\x00"s                  // must begin with a letter or digit
        "Main Out L/R \x00"s              // nothing after the ending
        "Out 123-4\x00"s                  // at most two digits
        "Line Output L/Rx\x00"s
        "A L/R\x00"s
        "Ab\x00"s                         // shorter than three bytes
        "ThisOutputNameIsFarTooLongToBeARealOne Out L/R\x00"s
        "Mix+FX (2) L/R\x00"s;
    EXPECT_EQ(outputNamesInPlainBytes(plain),
              (std::vector<std::string>{"Bus 3-4", "Main Out L/R", "Out 3-4", "A L/R", "Mix+FX (2) L/R", "Out 1-2"}));
    EXPECT_TRUE(outputNamesInPlainBytes("").empty());
}

TEST(ArrangementPicture, DecodingRefusesShortAndUnknownData) {
    std::string data(21, '\0');
    EXPECT_EQ(decodedProToolsSession(data.substr(0, 20)), std::nullopt);
    for (unsigned char format : {0, 2, 4, 6, 255}) {
        data[18] = static_cast<char>(format);
        EXPECT_EQ(decodedProToolsSession(data), std::nullopt);
        EXPECT_TRUE(proToolsOutputNames(data).empty());
    }
    EXPECT_TRUE(proToolsOutputNames("Main Out L/R").empty());
}

}  // namespace
}  // namespace tavrel::ArrangementPicture
