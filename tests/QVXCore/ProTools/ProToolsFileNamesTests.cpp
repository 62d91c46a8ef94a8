#include "QVXCore/ProTools/ProToolsFileNames.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

using ProToolsFileNames::fileSafeName;
using ProToolsFileNames::freeBaseName;

TEST(ProToolsFileNames, FileSafeName)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    const Case cases[] = {
        {"Mix: 2/3 ", "Mix- 2-3"},
        {"a//b::c", "a--b--c"},
        {"\t Lead Vox \t", "Lead Vox"},
        {"   ", "Untitled"},
        {"", "Untitled"},
        {"Song\n", "Song\n"},           // line breaks are not trimmed
        {" / ", "-"},
        {"Café: Démo", "Café- Démo"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileSafeName(c.name), c.safe) << c.name;
}

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

TEST(ProToolsFileNames, FreeBaseName)
{
    struct Case {
        std::vector<const char*> files;
        const char* base;
        const char* free;
    };
    const Case cases[] = {
        {{"Song.wav", "Song 2.wav"}, "Song", "Song 3"},
        {{"Song 2.wav"}, "Song", "Song"},
        {{"Songbook.wav"}, "Song", "Song"},
        {{}, "Song", "Song"},
        {{"Song.aif"}, "Song", "Song 2"},              // any extension counts
        {{"Song.L.wav", "Song 2.R.wav"}, "Song", "Song 3"},
        {{"song.wav"}, "Song", "Song"},                // case-sensitive
        {{"Song"}, "Song", "Song"},                    // no full stop after it
        {{"Song.wav", "Song 2.wav", "Song 3.mp3"}, "Song", "Song 4"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const char* f : c.files) touch(dir / f);
        EXPECT_EQ(freeBaseName(c.base, dir.path()), c.free) << c.base;
    }
}

TEST(ProToolsFileNames, UnlistableFolderCountsAsEmpty)
{
    test::TempDir dir;
    EXPECT_EQ(freeBaseName("Song", dir / "missing"), "Song");
    touch(dir / "plain");
    EXPECT_EQ(freeBaseName("Song", dir / "plain"), "Song");
}

}  // namespace
}  // namespace tavrel
