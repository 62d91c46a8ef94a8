#include "QVXCore/Support/Json5.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel {
namespace {

TEST(Json5Test, AcceptsTheRelaxations) {
    const auto value = Json5::parse(
        "\xEF\xBB\xBF// module information\r\n"
        "{\r\n"
        "  unquoted: 'single \\'quoted\\'',\r\n"
        "  /* block */ \"hex\": 0x1F, negativeHex: -0xff,\r\n"
        "  signed: +3, leading: .5, trailing: 5., exp: 1e3,\r\n"
        "  inf: -Infinity, nan: NaN,\r\n"
        "  cont: 'a\\\r\nb', esc: \"\\u00fc\\uD83D\\uDE00\\x41\\/\",\r\n"
        "  list: [1, 2, ],\r\n"
        "}\r\n");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["unquoted"], "single 'quoted'");
    EXPECT_EQ((*value)["hex"], 31);
    EXPECT_EQ((*value)["negativeHex"], -255);
    EXPECT_EQ((*value)["signed"], 3);
    EXPECT_EQ((*value)["leading"], 0.5);
    EXPECT_EQ((*value)["trailing"], 5.0);
    EXPECT_EQ((*value)["exp"], 1000.0);
    EXPECT_TRUE(std::isinf((*value)["inf"].get<double>()));
    EXPECT_TRUE(std::isnan((*value)["nan"].get<double>()));
    EXPECT_EQ((*value)["cont"], "ab");
    EXPECT_EQ((*value)["esc"], "ü😀A/");
    EXPECT_EQ((*value)["list"], Json::Value::array({1, 2}));
}

TEST(Json5Test, RefusesMalformedText) {
    for (const char* text : {"", "{", "[1,,]", "{a b: 1}", "{'a': 1} x", "/* open", "'line\nbreak'", "01", "0x",
                             "\"\\uD800\"", "\"\xFF\"", "{1: 2}", "[tru]", "Infinityx", "[1 2]", "{a:}", "-", "1e"})
        EXPECT_FALSE(Json5::parse(text)) << text;
    EXPECT_FALSE(Json5::parse(std::string(600, '[') + std::string(600, ']')));
    EXPECT_TRUE(Json5::parse(std::string(500, '[') + std::string(500, ']')));
}

}  // namespace
}  // namespace tavrel
