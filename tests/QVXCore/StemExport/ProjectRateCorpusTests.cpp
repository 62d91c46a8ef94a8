// The project's sample rate read from real Logic bundles, and what gives none.

#include "QVXCore/StemExport/StemExporter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

TEST(ProjectRateCorpus, EveryLogicBundleGivesItsProjectRate) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const fs::path logic = corpus / "logic";
    for (const auto* name : {"flying-nothing.logicx", "\u5927\u98CE\u5439.logicx", "test-music.band",
                             "GlitterBalloons.logicx"}) {
        const auto bundle = logic / fs::u8path(name);
        if (!fs::exists(bundle / "Alternatives" / "000" / "MetaData.plist")) {
            ADD_FAILURE() << "missing from the corpus: " << name;
            continue;
        }
        EXPECT_EQ(StemExporter::projectSampleRate(bundle), 44100.0) << name;
    }
}

TEST(ProjectRateCorpus, ABundleWithoutItsMetaDataGivesNone) {
    TempDir dir;
    const auto bundle = dir.path() / "Song.logicx";
    fs::create_directories(bundle / "Alternatives" / "000");
    EXPECT_EQ(StemExporter::projectSampleRate(bundle), std::nullopt);
    std::ofstream(bundle / "Alternatives" / "000" / "MetaData.plist") << "not a property list";
    EXPECT_EQ(StemExporter::projectSampleRate(bundle), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
