#include "QVXCore/Songs/LyricsExport.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

using namespace tavrel;
namespace fs = std::filesystem;

TEST(LyricsExport, CleanAndPlainText) {
    struct Case {
        const char* lyrics;
        const char* clean;
    };
    const Case cleaned[] = {
        {"a  \r\n\r\nb", "a\n\nb\n"},
        {"", "\n"},
        {"\n\n\n", "\n"},
        {"x\ry", "x\ry\n"},
        {"  lead \t\n\u2028tail  ", "  lead\n\u2028tail\n"},
    };
    for (const auto& c : cleaned) EXPECT_EQ(LyricsExport::cleanText(c.lyrics), c.clean) << c.lyrics;

    const Case plain[] = {
        {"[Intro]\n\nline one\nline two\n\n[Chorus]\nhook\n[Outro]", "line one\nline two\n\nhook\n"},
        {"[Verse]\n\n[Chorus]\n", ""},
        {"   indented\n[a]b]\nnext", "indented\n\nnext\n"},
    };
    for (const auto& c : plain) EXPECT_EQ(LyricsExport::plainText(c.lyrics), c.clean) << c.lyrics;

    const std::pair<std::string, bool> labels[] = {
        {"[Chorus]", true}, {"  [Verse 2]  ", true}, {"[a]", true},        {"[]", false},
        {"[" + std::string(39, 'x') + "]", false},   {"[Chorus] x", false}, {"[[Chorus]", false},
        {"(Chorus)", false}, {"[a]b]", true},
    };
    for (const auto& [line, label] : labels) EXPECT_EQ(LyricsExport::isSectionLabel(line), label) << line;
}

TEST(LyricsExport, StyledTextSetsTheTitleSpacingBySubtitle) {
    const auto withEmpty = LyricsExport::styledText("Song", std::string(), "[Chorus]\nla\n");
    ASSERT_EQ(withEmpty.runs.size(), 4u);  // title, label, line, the empty piece after the last LF
    EXPECT_EQ(withEmpty.runs[0].spacingAfter, 4);
    EXPECT_TRUE(withEmpty.runs[1].bold);
    EXPECT_EQ(withEmpty.runs[1].grey, LyricsExport::grey);
    EXPECT_EQ(withEmpty.runs[1].size, 12);
    EXPECT_EQ(withEmpty.text, "Song\n[Chorus]\nla\n\n");
    const auto without = LyricsExport::styledText("Song", std::nullopt, "\n");
    EXPECT_EQ(without.runs[0].spacingAfter, 18);
    const auto subtitled = LyricsExport::styledText("Song", "Demo", "\n");
    EXPECT_EQ(subtitled.runs[1].size, 11);
    EXPECT_EQ(subtitled.runs[1].family, "sans-serif");
}

namespace {

// Runs a poppler tool on the bytes and gives what it printed.
std::optional<std::string> poppler(const std::string& tool, const std::string& bytes, const std::string& options = "") {
    test::TempDir dir;
    const fs::path file = dir / "lyrics.pdf";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string output = tool == "pdftotext" ? " -" : "";
    const std::string command = tool + " " + options + " '" + file.string() + "'" + output + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

bool havePoppler() { return std::system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0; }

}  // namespace

TEST(LyricsExport, EmptyLyricsGiveOneA4PageWithTheTitle) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    const auto pdf = LyricsExport::pdf("Night Drive", std::nullopt, "");
    ASSERT_TRUE(pdf);
    const auto info = poppler("pdfinfo", *pdf);
    ASSERT_TRUE(info);
    EXPECT_TRUE(std::regex_search(*info, std::regex("Title: +Night Drive\n"))) << *info;
    EXPECT_TRUE(std::regex_search(*info, std::regex("Pages: +1\n"))) << *info;
    EXPECT_TRUE(std::regex_search(*info, std::regex("Page size: +595 x 842 pts \\(A4\\)"))) << *info;
    const auto text = poppler("pdftotext", *pdf);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Night Drive"), std::string::npos) << "the text stays selectable";
}

TEST(LyricsExport, LongLyricsGoOnPageAfterPageFromTheFirstCharacterNotShown) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    // Short lines and one paragraph far too long for a page, so that a page
    // also ends inside a paragraph.
    std::string lyrics = "[Verse]\n";
    for (int k = 1; k <= 90; ++k) lyrics += "line " + std::to_string(k) + "\n";
    for (int k = 1; k <= 700; ++k) lyrics += "w" + std::to_string(k) + " ";
    const auto pdf = LyricsExport::pdf("Long", "Demo", lyrics);
    ASSERT_TRUE(pdf);
    const auto info = poppler("pdfinfo", *pdf);
    ASSERT_TRUE(info);
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(*info, pages, std::regex("Pages: +([0-9]+)")));
    EXPECT_GE(std::stoi(pages[1]), 3);

    // Every page 595 × 842, and every word shown exactly once, in order.
    const auto sizes = poppler("pdfinfo", *pdf, "-f 1 -l 99");
    std::size_t a4 = 0;
    for (auto at = sizes->find("595 x 842 pts"); at != std::string::npos; at = sizes->find("595 x 842 pts", at + 1)) ++a4;
    EXPECT_EQ(a4, static_cast<std::size_t>(std::stoi(pages[1])));
    const auto text = poppler("pdftotext", *pdf);
    ASSERT_TRUE(text);
    std::vector<std::string> expected, shown;
    for (int k = 1; k <= 90; ++k) expected.push_back("line" + std::to_string(k));
    for (int k = 1; k <= 700; ++k) expected.push_back("w" + std::to_string(k));
    const std::regex word("(line [0-9]+|w[0-9]+)");
    for (auto it = std::sregex_iterator(text->begin(), text->end(), word); it != std::sregex_iterator(); ++it) {
        std::string w = (*it)[1];
        std::erase(w, ' ');
        shown.push_back(w);
    }
    EXPECT_EQ(shown, expected);
}
