#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Logic/StringsFile.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Plist.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// A binary property list written by hand, so that it can hold what libplist
// would never write: U+0000 in a string, nesting to any depth, shared
// containers. References and offsets are four bytes wide.
class BinaryPlist {
public:
    using Ref = std::uint32_t;

    Ref ascii(std::string_view text) { return add(marker(0x5, text.size()) + std::string(text)); }
    Ref utf16(std::u16string_view text) {
        std::string object = marker(0x6, text.size());
        for (char16_t unit : text) {
            object.push_back(static_cast<char>(unit >> 8));
            object.push_back(static_cast<char>(unit & 0xFF));
        }
        return add(std::move(object));
    }
    Ref array(const std::vector<Ref>& items) {
        std::string object = marker(0xA, items.size());
        for (Ref item : items) object += word(item);
        return add(std::move(object));
    }
    Ref dictionary(const std::vector<std::pair<Ref, Ref>>& members) {
        std::string object = marker(0xD, members.size());
        for (const auto& member : members) object += word(member.first);
        for (const auto& member : members) object += word(member.second);
        return add(std::move(object));
    }
    Ref dictionary(const std::vector<std::pair<std::string, Ref>>& members) {
        std::vector<std::pair<Ref, Ref>> refs;
        for (const auto& [key, value] : members) refs.emplace_back(ascii(key), value);
        return dictionary(refs);
    }
    // Arrays inside arrays, `levels` deep, around `inner` (an empty array when none).
    Ref nested(std::size_t levels, std::optional<Ref> inner = std::nullopt) {
        Ref ref = inner ? *inner : array({});
        for (std::size_t i = inner ? 0 : 1; i < levels; ++i) ref = array({ref});
        return ref;
    }

    std::string bytes(Ref top) const {
        std::string out = "bplist00";
        std::vector<std::uint32_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            out += object;
        }
        const auto table = static_cast<std::uint64_t>(out.size());
        for (auto offset : offsets) out += word(offset);
        out += std::string(6, '\0');
        out += '\x04';  // offset size
        out += '\x04';  // reference size
        out += number(objects_.size()) + number(top) + number(table);
        return out;
    }

private:
    static std::string word(std::uint32_t value) {
        return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                static_cast<char>(value)};
    }
    static std::string number(std::uint64_t value) { return word(0) + word(static_cast<std::uint32_t>(value)); }
    static std::string marker(unsigned kind, std::size_t size) {
        if (size < 15) return std::string(1, static_cast<char>(kind << 4 | size));
        return std::string(1, static_cast<char>(kind << 4 | 0xF)) + '\x12' + word(static_cast<std::uint32_t>(size));
    }
    Ref add(std::string object) {
        objects_.push_back(std::move(object));
        return static_cast<Ref>(objects_.size() - 1);
    }

    std::vector<std::string> objects_;
};

// {"LastSavedFrom": "Logic Pro X 10.4.4 é\0(4981.1)"} as a saved project carried it.
std::string savedWithZero() {
    static const unsigned char bytes[] = {
        0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x01, 0x02, 0x5d, 0x4c, 0x61, 0x73, 0x74, 0x53, 0x61,
        0x76, 0x65, 0x64, 0x46, 0x72, 0x6f, 0x6d, 0x6f, 0x10, 0x1d, 0x00, 0x4c, 0x00, 0x6f, 0x00, 0x67, 0x00, 0x69,
        0x00, 0x63, 0x00, 0x20, 0x00, 0x50, 0x00, 0x72, 0x00, 0x6f, 0x00, 0x20, 0x00, 0x58, 0x00, 0x20, 0x00, 0x31,
        0x00, 0x30, 0x00, 0x2e, 0x00, 0x34, 0x00, 0x2e, 0x00, 0x34, 0x00, 0x20, 0x00, 0xe9, 0x00, 0x00, 0x00, 0x28,
        0x00, 0x34, 0x00, 0x39, 0x00, 0x38, 0x00, 0x31, 0x00, 0x2e, 0x00, 0x31, 0x00, 0x29, 0x08, 0x0b, 0x19, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x56};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

const std::u16string withZero(u"Logic Pro X 10.4.4 \u00e9\0(4981.1)", 29);

// One dictionary every reader below would read: the version an Info.plist
// gives, what a project was last saved from, its audio files, a string table.
// `text` is each string; `nest` an extra member when given.
std::string everyReadersDictionary(BinaryPlist& plist, BinaryPlist::Ref text,
                                   std::optional<BinaryPlist::Ref> nest = std::nullopt) {
    std::vector<std::pair<std::string, BinaryPlist::Ref>> members{
        {"CFBundleShortVersionString", text},
        {"LastSavedFrom", text},
        {"AudioFiles", plist.array({text})},
        {"en", plist.dictionary(std::vector<std::pair<std::string, BinaryPlist::Ref>>{{"Save", text}})}};
    if (nest) members.emplace_back("Nest", *nest);
    return plist.bytes(plist.dictionary(members));
}

std::string xmlDictionary(std::size_t nesting) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>"
        "<key>CFBundleShortVersionString</key><string>11.0</string>"
        "<key>LastSavedFrom</key><string>11.0</string>"
        "<key>AudioFiles</key><array><string>11.0</string></array>"
        "<key>en</key><dict><key>Save</key><string>11.0</string></dict>";
    if (nesting > 0) {
        xml += "<key>Nest</key>";
        xml.reserve(xml.size() + nesting * 15 + 32);
        for (std::size_t i = 0; i < nesting; ++i) xml += "<array>";
        for (std::size_t i = 0; i < nesting; ++i) xml += "</array>";
    }
    return xml + "</dict></plist>\n";
}

const Redactor redactor("salt", true);

struct Reader {
    const char* name;
    // Whether the reader took something from a file holding `bytes`.
    std::function<bool(const fs::path& folder, const std::string& bytes)> reads;
};

bool hasWarning(const ProjectBundleInfo& info, const std::string& warning) {
    return std::ranges::find(info.warnings, warning) != info.warnings.end();
}

const std::vector<Reader>& readers() {
    static const std::vector<Reader> all{
        {"project information",
         [](const fs::path& folder, const std::string& bytes) {
             const fs::path bundle = folder / "Song.logicx";
             fs::create_directories(bundle / "Alternatives" / "000");
             EXPECT_TRUE(Files::writeAtomically(bundle / "Resources" / "ProjectInformation.plist", bytes));
             const auto info = ProjectBundleReader::read(bundle, redactor);
             EXPECT_TRUE(info.has_value());
             if (!info) return false;
             const bool missing = hasWarning(*info, "ProjectInformation.plist missing or unreadable");
             EXPECT_EQ(missing, !info->lastSavedFrom);
             return !missing;
         }},
        {"audio-file list",
         [](const fs::path& folder, const std::string& bytes) {
             const fs::path bundle = folder / "Song.logicx";
             fs::create_directories(bundle / "Resources");
             EXPECT_TRUE(Files::writeAtomically(bundle / "Alternatives" / "000" / "MetaData.plist", bytes));
             const auto info = ProjectBundleReader::read(bundle, redactor);
             EXPECT_TRUE(info.has_value());
             if (!info) return false;
             const bool missing = hasWarning(*info, "MetaData.plist missing or unreadable in Alternatives/000");
             EXPECT_EQ(missing, info->audioFileCount == 0);
             return !missing;
         }},
        {"string tables",
         [](const fs::path& folder, const std::string& bytes) {
             const fs::path file = folder / "Document.loctable";
             EXPECT_TRUE(Files::writeAtomically(file, bytes));
             const auto tables = StringsFile::readTables(file);
             EXPECT_EQ(StringsFile::parseTables(bytes).has_value(), tables.has_value());
             return tables && tables->contains("en");
         }},
        {"application version",
         [](const fs::path& folder, const std::string& bytes) {
             const fs::path app = folder / "Logic Pro.app";
             EXPECT_TRUE(Files::writeAtomically(app / "Contents" / "Info.plist", bytes));
             return DAWNamesStore::appVersion(app).has_value();
         }},
    };
    return all;
}

// What crashed the process before: a string holding U+0000 (libplist
// asserts) and nesting deep enough to overflow its recursive parse or free.
// Each reader refuses such a file as its own kind of unreadable file.
TEST(PlistReaders, refuseZerosInStringsAndDeepNestingAsUnreadableFiles) {
    struct Fixture {
        const char* name;
        std::function<std::string()> bytes;
        bool readable;
    };
    const std::vector<Fixture> fixtures{
        {"plain strings, binary",
         [] {
             BinaryPlist plist;
             return everyReadersDictionary(plist, plist.utf16(u"Logic Pro 11.0 \u00e9"));
         },
         true},
        {"plain strings, XML", [] { return xmlDictionary(0); }, true},
        {"U+0000 in a UTF-16 string",
         [] {
             BinaryPlist plist;
             return everyReadersDictionary(plist, plist.utf16(withZero));
         },
         false},
        {"a zero byte in an ASCII string",
         [] {
             BinaryPlist plist;
             return everyReadersDictionary(plist, plist.ascii(std::string_view("11.0\0beta", 9)));
         },
         false},
        {"100,000 nested arrays, binary",
         [] {
             BinaryPlist plist;
             const auto nest = plist.nested(100'000);
             return everyReadersDictionary(plist, plist.ascii("11.0"), nest);
         },
         false},
        {"200,000 nested arrays, XML", [] { return xmlDictionary(200'000); }, false},
    };
    for (const auto& fixture : fixtures) {
        const std::string bytes = fixture.bytes();
        for (const auto& reader : readers()) {
            test::TempDir folder;
            EXPECT_EQ(reader.reads(folder.path(), bytes), fixture.readable) << reader.name << ": " << fixture.name;
        }
    }

    // The project's own file as it came.
    test::TempDir folder;
    EXPECT_FALSE(readers().front().reads(folder.path(), savedWithZero()));
}

TEST(PlistParse, nestingUpToTheBoundReadsAndOneMoreLevelIsRefused) {
    for (const std::size_t depth : {Plist::maximumDepth, Plist::maximumDepth + 1}) {
        const bool readable = depth <= Plist::maximumDepth;
        BinaryPlist plist;
        EXPECT_EQ(bool(Plist::parse(plist.bytes(plist.nested(depth)))), readable) << "binary " << depth;

        std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        for (std::size_t i = 0; i < depth; ++i) xml += "<array>";
        xml += "<string>a</string><true/><!-- <array> -->";
        for (std::size_t i = 0; i < depth; ++i) xml += "</array>";
        EXPECT_EQ(bool(Plist::parse(xml + "</plist>")), readable) << "XML " << depth;

        // The text form of a strings file is read by our own parser.
        std::string text = "\"key\" = ";
        for (std::size_t i = 1; i < depth; ++i) text += "(";
        text += "\"a\"";
        for (std::size_t i = 1; i < depth; ++i) text += ")";
        EXPECT_EQ(StringsFile::parseTables(text + ";").has_value(), readable) << "text " << depth;
    }
    std::string deepText = "\"key\" = ";
    for (int i = 0; i < 200'000; ++i) deepText += "(";
    EXPECT_FALSE(StringsFile::parseTables(deepText));
}

TEST(PlistParse, sharedContainersThatWouldExpandBeyondTheFileAndCyclesAreRefused) {
    // Each level holds the one below twice: 2^40 copies once expanded.
    BinaryPlist doubling;
    BinaryPlist::Ref level = doubling.array({});
    for (int i = 0; i < 40; ++i) level = doubling.array({level, level});
    EXPECT_FALSE(Plist::parse(doubling.bytes(level)));

    // A string shared by many members is ordinary (writers share equal values).
    BinaryPlist shared;
    const auto text = shared.ascii("same");
    EXPECT_TRUE(Plist::parse(shared.bytes(shared.array(std::vector<BinaryPlist::Ref>(5000, text)))));

    // An array that holds itself: its own reference is the next object.
    BinaryPlist cycle;
    EXPECT_FALSE(Plist::parse(cycle.bytes(cycle.array({0}))));
}

TEST(PlistStrings, areReadWithTheirLengthAndZerosMakeThemUnreadable) {
    const Plist::Node root = Plist::parse(xmlDictionary(0));
    ASSERT_TRUE(root);
    EXPECT_EQ(Plist::string(root.get(), "LastSavedFrom"), "11.0");
    EXPECT_EQ(Plist::string(root.get(), "AudioFiles"), std::nullopt);
    EXPECT_EQ(Plist::string(root.get(), "absent"), std::nullopt);

    EXPECT_FALSE(Plist::parse(savedWithZero()));
    EXPECT_FALSE(Plist::parse("bplist00 truncated"));

    // A binary list's ASCII type can carry bytes above 0x7F; no reader gets
    // them as text.
    BinaryPlist latin;
    using Members = std::vector<std::pair<std::string, BinaryPlist::Ref>>;
    const auto root8 = Plist::parse(latin.bytes(latin.dictionary(
        Members{{"Name", latin.ascii("Caf\xe9")}, {"Caf\xe9", latin.ascii("x")}, {"Plain", latin.ascii("ok")}})));
    ASSERT_TRUE(root8);
    EXPECT_EQ(Plist::string(root8.get(), "Name"), std::nullopt);
    std::vector<std::string> keys;
    Plist::forEachMember(root8.get(), [&](const std::string& key, plist_t) {
        keys.push_back(key);
        return true;
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Plain"}));
    EXPECT_FALSE(Plist::parse(""));
}

}  // namespace
}  // namespace tavrel
