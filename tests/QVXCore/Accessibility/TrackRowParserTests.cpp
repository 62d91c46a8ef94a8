#include "QVXCore/Accessibility/TrackRowParser.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using TrackRowParser::Row;

TEST(TrackRowParser, Parse) {
    struct Case {
        std::optional<std::string> text;
        std::optional<Row> row;
    };
    const Case cases[] = {
        {"Track 12 \u201CBass\u201D", Row{12, "Bass"}},
        {"Track 3 \"Lead \"Vox\" 2\"", Row{3, "Lead \"Vox\" 2"}},
        {"Track 3", Row{3, std::nullopt}},
        {"Track 007 \u201C\u201D", Row{7, std::nullopt}},
        {"Track 5abc", Row{5, std::nullopt}},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"Track x", std::nullopt},
        {"Track ", std::nullopt},
        {"Track  3", std::nullopt},
        {"track 3", std::nullopt},
        {" Track 3", std::nullopt},
        {"Track -3", std::nullopt},
        {"Track \u0663", std::nullopt},  // only ASCII digits
        {"Track 99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
        EXPECT_EQ(TrackRowParser::parse(text), c.row) << c.text.value_or("(none)");
    }
}

TEST(TrackRowParser, QuotedName) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"Track 1 \u201CLead Vox\u201D", "Lead Vox"},
        {"Track 1 \"Lead Vox\"", "Lead Vox"},
        {"Track 1 \u201CLead Vox\"", "Lead Vox"},
        {"Track 1 \u201C12\" Dub\u201D", "12\" Dub"},
        {"Track 1 \u201C\u201D", std::nullopt},
        {"Track 1 \u201CLead", std::nullopt},
        {"Track 1", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, name] : cases) {
        const auto view = text ? std::optional<std::string_view>(*text) : std::nullopt;
        EXPECT_EQ(TrackRowParser::quotedName(view), name) << text.value_or("(none)");
    }
}

}  // namespace
}  // namespace tavrel
