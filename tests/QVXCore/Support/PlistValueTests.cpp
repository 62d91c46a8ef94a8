#include "QVXCore/Support/PlistValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::Plist {
namespace {

Value sample() {
    return Value::Dictionary{
        {"text", "a < b & ü"},
        {"whole", Value(std::int64_t{-42})},
        {"real", 2.5},
        {"yes", true},
        {"no", false},
        {"date", Value::Date{86400}},
        {"data", Value::Data{std::string("\x00\x01\xFFxy", 5)}},
        {"list", Value::Array{"one", Value(2), Value::Dictionary{}}},
        {"empty", Value::Array{}},
    };
}

TEST(PlistValueTest, XmlAndBinaryReadBackTheSameValue) {
    const Value value = sample();
    const auto fromXML = Value::read(value.xml());
    const auto fromBinary = Value::read(value.binary());
    ASSERT_TRUE(fromXML);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromXML->text("text"), "a < b & ü");
    EXPECT_EQ(fromXML->find("whole")->integer(), -42);
    EXPECT_EQ(fromXML->find("date")->storage(), Value::Storage(Value::Date{86400}));
    EXPECT_EQ(fromXML->find("data")->storage(), (Value::Storage(Value::Data{std::string("\x00\x01\xFFxy", 5)})));
    // Binary lists keep members in stored order; both forms hold the same members.
    for (const auto& [key, member] : *value.dictionary()) {
        EXPECT_EQ(*fromXML->find(key), member) << key;
        EXPECT_EQ(*fromBinary->find(key), member) << key;
    }
    EXPECT_NE(value.xml().find("<date>2001-01-02T00:00:00Z</date>"), std::string::npos);
    EXPECT_NE(value.xml().find("<data>AAH/eHk=</data>"), std::string::npos);
}

TEST(PlistValueTest, RefusesWhatPlistRefusesAndLeavesOutUnreadableMembers) {
    EXPECT_FALSE(Value::read(""));
    EXPECT_FALSE(Value::read("<plist><dict>"));
    EXPECT_FALSE(Value::read(std::string(200, '[')));
    const auto value = Value::read(
        "<plist><dict><key>a</key><string>x</string><key>b</key><string>\xFF</string></dict></plist>");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text("a"), "x");
    EXPECT_EQ(value->find("b"), nullptr);
    EXPECT_EQ(value->text("missing"), std::nullopt);
    EXPECT_EQ(Value("x").find("a"), nullptr);
}

TEST(PlistValueTest, XmlLeavesOutCharactersXmlCannotHold) {
    const auto back = Value::read(Value(Value::Dictionary{{"k", "a\x01" "b\tc"}}).xml());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text("k"), "ab\tc");
}

}  // namespace
}  // namespace tavrel::Plist
