#include "QVXCore/Songs/Rhymes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tavrel {
namespace {

// The dictionary the build converts from Festival's lexicon.
TEST(RhymesDictionaryTest, ConvertedDictionaryLoadsAndRhymes) {
    const std::filesystem::path path = std::filesystem::path(TAVREL_LYRICS_DIR) / "cmudict.dict";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no converted dictionary at " << path;
    const auto loaded = Rhymes::load(path);
    ASSERT_TRUE(loaded.has_value());
    const auto& index = **loaded;
    EXPECT_GT(index.wordCount(), 100000u);
    EXPECT_TRUE(index.areRhymes("cat", "hat"));
    EXPECT_TRUE(index.areRhymes("nation", "station"));
    EXPECT_FALSE(index.areRhymes("nation", "button"));
    const auto cat = index.lookup("cat", 50).allRhymes();
    EXPECT_NE(std::find(cat.begin(), cat.end(), "hat"), cat.end());
    EXPECT_EQ(index.pronunciations("cat"), (std::vector<std::string>{"K AE1 T"}));
    EXPECT_EQ(index.pronunciations("about"), (std::vector<std::string>{"AH0 B AW1 T"}));

    // Every exported line is a pronunciation of the dictionary, variant
    // markers removed, in the dictionary's order for each word.
    std::map<std::string, std::vector<std::string>> fromFile;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto space = line.find("  ");
        std::string word = line.substr(0, space);
        if (const auto open = word.find('('); open != std::string::npos) word.resize(open);
        fromFile[word].push_back(line.substr(space + 2));
    }
    std::istringstream exported(index.webExport());
    std::map<std::string, std::vector<std::string>> fromExport;
    std::size_t lines = 0;
    for (std::string line; std::getline(exported, line); ++lines) {
        const auto space = line.find(' ');
        fromExport[line.substr(0, space)].push_back(line.substr(space + 1));
    }
    EXPECT_GT(lines, 90000u);
    for (const auto& [word, prons] : fromExport) ASSERT_EQ(prons, fromFile[word]) << word;
}

}  // namespace
}  // namespace tavrel
