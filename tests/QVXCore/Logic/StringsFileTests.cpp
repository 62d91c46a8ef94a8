#include "LogicMenuTestTrees.h"

#include "QVXCore/Logic/StringsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using Table = StringsFile::Table;

std::string utf16(std::u16string_view text, bool bigEndian, bool mark) {
    std::string bytes;
    if (mark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST(StringsFileTest, TextIsDecodedByItsMarkOrItsZeroBytes) {
    const std::u16string text = u"\"Edit\" = \"Bearbeiten\u2026\";";
    const std::string expected = "\"Edit\" = \"Bearbeiten\u2026\";";
    EXPECT_EQ(StringsFile::decodedText(utf16(text, false, true)), expected);
    EXPECT_EQ(StringsFile::decodedText(utf16(text, true, true)), expected);
    EXPECT_EQ(StringsFile::decodedText(utf16(text, false, false)), expected);
    EXPECT_EQ(StringsFile::decodedText(utf16(text, true, false)), expected);
    EXPECT_EQ(StringsFile::decodedText("\xEF\xBB\xBF" + expected), expected);
    EXPECT_EQ(StringsFile::decodedText(expected), expected);

    EXPECT_EQ(StringsFile::decodedText("\"Edit\" = \"\xC3\";"), std::nullopt) << "broken UTF-8";
    EXPECT_EQ(StringsFile::decodedText(utf16(u"\"a\" = \"\xD800\";", false, true)), std::nullopt)
        << "a lone surrogate";
    EXPECT_EQ(StringsFile::decodedText("\xFF\xFE\x41"), std::nullopt) << "half a UTF-16 unit";
}

TEST(StringsFileTest, TheTextFormatWithCommentsAndEscapes) {
    const std::string text = R"(/* A block
   comment */ "Edit" = "Bearbeiten"; // a line comment
"Save As\U2026" = "Sichern unter \U2026";
"Quote" = "Say \"hi\"\tthen\nleave \\ now";
'Single' = 'quoted';
Unquoted_key.1 = bare-value;
"Octal" = "\101\102";
"Note" = "\UD83C\UDFB5";
"Shorthand";
"Twice" = "first";
"Twice" = "last";
)";
    auto table = StringsFile::parseTable(text);
    ASSERT_TRUE(table.has_value());
    EXPECT_THAT(*table, UnorderedElementsAre(Pair("Edit", "Bearbeiten"),
                                             Pair("Save As\u2026", "Sichern unter \u2026"),
                                             Pair("Quote", "Say \"hi\"\tthen\nleave \\ now"),
                                             Pair("Single", "quoted"), Pair("Unquoted_key.1", "bare-value"),
                                             Pair("Octal", "AB"), Pair("Note", "\U0001F3B5"),
                                             Pair("Shorthand", "Shorthand"), Pair("Twice", "last")));

    // An old-style dictionary with its braces reads the same way.
    EXPECT_THAT(StringsFile::parseTable("{ Edit = \"Bearbeiten\"; \"Undo\" = Widerrufen; }").value_or(Table{}),
                UnorderedElementsAre(Pair("Edit", "Bearbeiten"), Pair("Undo", "Widerrufen")));
    EXPECT_THAT(StringsFile::parseTable("  /* nothing but a comment */ ").value_or(Table{{"x", "y"}}),
                ::testing::IsEmpty());
}

TEST(StringsFileTest, MalformedTextOrAnotherShapeIsNoTable) {
    const std::vector<std::string> broken{
        R"("Edit" = "Bearbeiten")",           // no semicolon
        R"("Edit" = "Bearbeiten;)",           // unterminated string
        R"("Edit" = "Bearbeiten"; /* open)",  // unterminated comment
        R"("Edit" "Bearbeiten";)",            // no equals sign
        R"("Edit" = ;)",                      // no value
        R"({ "Edit" = "Bearbeiten"; } extra)",
        R"("Menus" = { "Edit" = "Bearbeiten"; };)",  // a nested dictionary is not a string
        R"("List" = ("a", "b");)",
        "<plist version=\"1.0\"><array><string>Edit</string></array></plist>",
    };
    for (const auto& text : broken) EXPECT_EQ(StringsFile::parseTable(text), std::nullopt) << text;
}

TEST(StringsFileTest, XmlAndBinaryPropertyLists) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>Edit</key><string>Édition</string>
  <key>Don’t Save</key><string>Ne pas enregistrer</string>
</dict></plist>)";
    EXPECT_THAT(StringsFile::parseTable(xml).value_or(Table{}),
                UnorderedElementsAre(Pair("Edit", "\u00c9dition"), Pair("Don\u2019t Save", "Ne pas enregistrer")));

    // AppKit's loctable: one table per language; entries of another shape are left out.
    auto tables = StringsFile::readTables(logicFixtures() / "AppKit" / "Document.loctable");
    ASSERT_TRUE(tables.has_value());
    EXPECT_THAT(*tables, ::testing::ElementsAre(Pair("de", ::testing::_), Pair("en", ::testing::_),
                                                Pair("fr", ::testing::_)));
    EXPECT_EQ(tables->at("de").at("SAVE_AS"), "Speichern unter \u2026");
    EXPECT_EQ(tables->at("en").at("DONT_SAVE"), "Don\u2019t Save");
    EXPECT_EQ(StringsFile::readTable(logicFixtures() / "AppKit" / "Document.loctable"), std::nullopt)
        << "a dictionary of dictionaries is not a string table";
    EXPECT_EQ(StringsFile::parseTables("bplist00 damaged"), std::nullopt);
}

TEST(StringsFileTest, LogicsTablesFromDisk) {
    const auto resources = logicFixtures() / "Logic.app" / "Contents" / "Resources";
    auto german = StringsFile::readTable(resources / "de.lproj" / "Localizable.strings");  // UTF-16, marked
    ASSERT_TRUE(german.has_value());
    EXPECT_EQ(german->at("Edit"), "Bearbeiten");
    EXPECT_EQ(german->at("Select All"), "Alle ausw\u00e4hlen");
    EXPECT_EQ(german->at("Bounce \"Project\"\u2026"), "\u201EProjekt\u201C bouncen \u2026");
    auto french = StringsFile::readTable(resources / "fr.lproj" / "Localizable.strings");  // UTF-8, unmarked
    ASSERT_TRUE(french.has_value());
    EXPECT_EQ(french->at("Edit"), "\u00c9dition");

    EXPECT_EQ(StringsFile::readTable(resources / "it.lproj" / "Localizable.strings"), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
