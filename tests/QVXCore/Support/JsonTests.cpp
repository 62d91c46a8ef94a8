#include "QVXCore/Support/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>

namespace tavrel {
namespace {

using Json::Value;

TEST(JsonDump, NumbersUseTheShortestTextAndNoTrailingZero) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {-42.0, "-42"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e300, "1e+300"},
        {9007199254740992.0, "9007199254740992"},  // 2^53 is still exact
        {1.8e19, "1.8e+19"},                       // beyond 2^53 stays a double
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Json::dump(Value(c.value)), c.text) << c.value;
        if (std::isfinite(c.value)) {
            auto back = Json::parse(c.text);
            ASSERT_TRUE(back) << c.text;
            EXPECT_EQ(back->get<double>(), c.value) << c.text;
        }
    }
    // Inside containers too, pretty or not; keys come out sorted.
    Value nested = {{"b", {1.0, 2.5}}, {"a", {{"c", 4.0}}}};
    EXPECT_EQ(Json::dump(nested), R"({"a":{"c":4},"b":[1,2.5]})");
    EXPECT_EQ(Json::dump(nested, true), "{\n  \"a\": {\n    \"c\": 4\n  },\n  \"b\": [\n    1,\n    2.5\n  ]\n}");
}

TEST(JsonDump, NeverThrowsOnInvalidUtf8) {
    Value value = {{"name", std::string("bad \xff byte")}};
    EXPECT_EQ(Json::dump(value), "{\"name\":\"bad \xef\xbf\xbd byte\"}");
}

TEST(JsonParse, GivesNoneForMalformedOrTooDeepInput) {
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "nul", "{} trailing", "\"\xff\"", "{'a':1}"}) {
        EXPECT_EQ(Json::parse(text), std::nullopt) << text;
    }
    EXPECT_EQ(Json::parse(std::string(100000, '[') + std::string(100000, ']')), std::nullopt);
    // Brackets inside strings do not count towards the depth.
    auto bracketsInString = Json::parse("\"" + std::string(1000, '[') + "\\\"\"");
    ASSERT_TRUE(bracketsInString);
    EXPECT_EQ(bracketsInString->get<std::string>().size(), 1001u);
    EXPECT_EQ(Json::parse(" {\"a\": [1, \"é\"]} "), (Value{{"a", {1, "é"}}}));
}

TEST(JsonObject, OptionalsAreOmittedAndGetIsTypeChecked) {
    Value object = Value::object();
    Json::setOptional(object, "present", std::optional<int>(7));
    Json::setOptional(object, "absent", std::optional<std::string>());
    object["nothing"] = nullptr;
    EXPECT_EQ(Json::dump(object), R"({"nothing":null,"present":7})");

    EXPECT_EQ(Json::get<int>(object, "present"), 7);
    EXPECT_EQ(Json::get<std::string>(object, "present"), std::nullopt);
    EXPECT_EQ(Json::get<int>(object, "absent"), std::nullopt);
    EXPECT_EQ(Json::get<int>(object, "nothing"), std::nullopt);
    EXPECT_EQ(Json::get<int>(Value::array(), "present"), std::nullopt);
}

TEST(JsonObject, EnumCasesCarryNumberedPayloads) {
    EXPECT_EQ(Json::dump(Json::enumCase("failed", {"Disk full.", 2.0})), R"({"failed":{"_0":"Disk full.","_1":2}})");
    EXPECT_EQ(Json::dump(Json::enumCase("running")), R"({"running":{}})");
}

TEST(JsonDate, SecondsSinceTheReferenceDateRoundTrip) {
    using namespace std::chrono;
    const platform::WallTime reference{seconds{978307200}};
    EXPECT_EQ(Json::toReferenceSeconds(reference), 0.0);
    EXPECT_EQ(Json::fromReferenceSeconds(0), reference);

    const platform::WallTime when = reference + seconds{800000000} + milliseconds{250};
    EXPECT_EQ(Json::toReferenceSeconds(when), 800000000.25);
    EXPECT_EQ(Json::fromReferenceSeconds(800000000.25), when);
    EXPECT_EQ(Json::fromReferenceSeconds(-978307200.0), platform::WallTime{});

    // Through text: a whole number of seconds is written without ".0".
    const platform::WallTime whole = reference + seconds{700000000};
    const std::string text = Json::dump(Value{{"date", Json::toReferenceSeconds(whole)}});
    EXPECT_EQ(text, R"({"date":700000000})");
    EXPECT_EQ(Json::fromReferenceSeconds(*Json::get<double>(*Json::parse(text), "date")), whole);

    // Out-of-range values clamp instead of overflowing.
    EXPECT_EQ(Json::fromReferenceSeconds(1e300), platform::WallTime::max());
    EXPECT_EQ(Json::fromReferenceSeconds(-1e300), platform::WallTime::min());
}

}  // namespace
}  // namespace tavrel
