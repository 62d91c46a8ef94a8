#include "QVXCore/Plugins/PluginLooks.h"

#include "PictureFixtures.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::Pictures;
using Source = PluginLooks::Source;

CatalogPlugin plugin(std::string name, std::optional<std::string> maker, std::vector<fs::path> bundles = {}) {
    CatalogPlugin p(std::move(name), std::move(maker), CatalogPlugin::Kind::effect, {CatalogPlugin::Format::vst3});
    p.bundles = std::move(bundles);
    return p;
}

// A picture folder and a plug-in bundle holding a face that passes every test.
class PluginLooksLookUp : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path folder = dir / "PluginLooks";
    fs::path bundle = dir / "Pro-Q 3.vst3";
    CatalogPlugin proQ = plugin("Pro-Q 3", "FabFilter", {bundle});

    void SetUp() override { Pictures::write(bundle / "Contents/Resources/background.png", Pictures::checker(1000, 600, 25)); }
};

TEST_F(PluginLooksLookUp, NamesAndFolder) {
    EXPECT_EQ(PluginLooks::fileName(proQ), "fabfilter_proq3.png");
    EXPECT_EQ(PluginLooks::fileName(plugin("Pro-Q 3", std::nullopt)), "_proq3.png");
    EXPECT_EQ(PluginLooks::cacheFolder(), Places::projectSupport() / "PluginLooks");
}

TEST_F(PluginLooksLookUp, CapturedBeatsBundleAndCarriesItsDate) {
    EXPECT_EQ(PluginLooks::look(proQ, folder, {}, nullptr),
              (PluginLooks::Look{bundle / "Contents/Resources/background.png", Source::files()}));

    const auto file = folder / "fabfilter_proq3.png";
    Pictures::write(file, Pictures::noise(60, 60, 1));
    const auto first = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(file, first);
    const auto look = PluginLooks::look(proQ, folder, {}, nullptr);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->url, file);
    ASSERT_EQ(look->source.kind(), Source::Case::logic);
    EXPECT_EQ(*look->source.date(), std::chrono::file_clock::to_sys(first));

    // A later capture writes over it: the next look-up has the new date.
    ASSERT_TRUE(PluginLooks::writePNG(Pictures::noise(50, 50, 2), proQ, folder));
    const auto again = PluginLooks::look(proQ, folder, {}, nullptr);
    ASSERT_TRUE(again && again->source.date());
    EXPECT_GT(*again->source.date(), *look->source.date());
    EXPECT_EQ(*again->source.date(), std::chrono::file_clock::to_sys(fs::last_write_time(file)));
}

TEST_F(PluginLooksLookUp, WebFolderPrefersPngAndReadsItsIndex) {
    const auto web = folder / "web";
    Pictures::writeBytes(web / "fabfilter_proq3.jpg", "jpeg");
    Pictures::writeBytes(web / "fabfilter_proq3.png", "png");
    Pictures::writeBytes(web / "fabfilter_proc2.gif", "gif");
    Pictures::writeBytes(web / "_proq3.webp", "webp");
    Pictures::writeBytes(web / "catalog.jsonl",
                         "{\"id\":\"fabfilter|proq3\",\"page\":\"https://maker/q3\"}\n"
                         "{broken\n"
                         "{\"id\":\"|proq3\",\"page\":\"https://maker/anon\"}\n"
                         "{\"id\":\"fabfilter|proc2\",\"page\":7}\n");
    const auto noBundle = plugin("Pro-Q 3", "FabFilter");
    EXPECT_EQ(PluginLooks::look(noBundle, folder, {}, nullptr),
              (PluginLooks::Look{web / "fabfilter_proq3.png", Source::web("https://maker/q3")}));
    EXPECT_EQ(PluginLooks::look(plugin("Pro-Q 3", std::nullopt), folder, {}, nullptr),
              (PluginLooks::Look{web / "_proq3.webp", Source::web("https://maker/anon")}));
    EXPECT_EQ(PluginLooks::look(plugin("Pro-C 2", "FabFilter"), folder, {}, nullptr),
              (PluginLooks::Look{web / "fabfilter_proc2.gif", Source::web(std::nullopt)}));
    // The bundle comes before the web.
    EXPECT_EQ(PluginLooks::look(proQ, folder, {}, nullptr)->source, Source::files());
}

TEST_F(PluginLooksLookUp, WebIndexIsReadOncePerProcess) {
    const auto web = folder / "web";
    Pictures::writeBytes(web / "fabfilter_proq3.png", "png");
    const auto noBundle = plugin("Pro-Q 3", "FabFilter");
    EXPECT_EQ(PluginLooks::look(noBundle, folder, {}, nullptr)->source, Source::web(std::nullopt));
    Pictures::writeBytes(web / "catalog.jsonl", "{\"id\":\"fabfilter|proq3\",\"page\":\"https://maker/q3\"}\n");
    EXPECT_EQ(PluginLooks::look(noBundle, folder, {}, nullptr)->source, Source::web(std::nullopt));
    PluginLooks::resetWebPagesForTests();  // as a restart
    EXPECT_EQ(PluginLooks::look(noBundle, folder, {}, nullptr)->source, Source::web("https://maker/q3"));
}

TEST_F(PluginLooksLookUp, CatalogueIsTheLastPlaceAndItsBestMatchOnly) {
    const auto catalogFolder = folder / "catalog";
    Pictures::writeBytes(catalogFolder / "catalog.jsonl",
                         "{\"maker\":\"FabFilter\",\"file\":\"q3.png\",\"product\":\"Pro-Q 3\",\"page\":\"https://m/q3\"}\n"
                         "{\"maker\":\"FabFilter\",\"file\":\"q2.png\",\"product\":\"Pro-Q 2\"}\n");
    Pictures::writeBytes(catalogFolder / "q3.png", "png");
    Pictures::writeBytes(catalogFolder / "q2.png", "png");
    const auto catalog = PluginLooksCatalog::load(catalogFolder);
    const auto noBundle = plugin("Pro-Q 3", "FabFilter");
    EXPECT_FALSE(PluginLooks::look(noBundle, folder, {}, nullptr));
    EXPECT_EQ(PluginLooks::look(noBundle, folder, {}, &catalog),
              (PluginLooks::Look{catalogFolder / "q3.png", Source::web("https://m/q3")}));
    fs::remove(catalogFolder / "q3.png");
    EXPECT_FALSE(PluginLooks::look(noBundle, folder, {}, &catalog));
}

// --- Pictures in bundles ---

TEST(PluginLooksBundle, NameScores) {
    const auto proQ = plugin("Pro-Q 3", "FabFilter");
    struct Case {
        const char* name;
        int width, height;
        std::optional<int> score;
    };
    const Case cases[] = {
        {"knob_big", 600, 400, std::nullopt},
        {"Background", 1000, 600, 2},
        {"ProQ3_background", 1000, 600, 5},
        {"proq3_gui", 1000, 600, 3},
        {"gui@2x", 1000, 600, 2},
        {"gui", 1000, 600, 2},
        {"mygui", 1000, 600, std::nullopt},
        {"bg_main", 1000, 600, 2},
        {"frontface", 1000, 600, 2},
        {"tape_deck", 1000, 600, std::nullopt},
        {"Background", 499, 600, std::nullopt},
        {"Background", 1000, 1200, std::nullopt},
        {"Background", 1400, 500, std::nullopt},
        {"Background", 1300, 500, 2},
        {"Background", 500, 280, 2},
        {"Background", 500, 279, std::nullopt},
        {"photo", 1000, 600, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginLooks::nameScore(c.name, c.width, c.height, proQ), c.score)
            << c.name << " " << c.width << "x" << c.height;
}

TEST(PluginLooksBundle, OtherNames) {
    EXPECT_EQ(PluginLooks::otherNames({"Pro-C 2", "Pro-R", "Saturn 2", "Pro-Q 3"}, plugin("Pro-Q 3", "FabFilter")),
              (std::vector<std::string>{"proc2", "saturn2"}));
}

TEST(PluginLooksBundle, ThumbnailTests) {
    // Rec. 601 luma, rounded, sets where the 5.5 threshold falls: columns
    // alternating 0 and 11 step 11 across and 0 down, a mean of 5.5.
    EXPECT_DOUBLE_EQ(PluginLooks::detail(Pictures::stripes(64, 64, 11)), 5.5);
    EXPECT_DOUBLE_EQ(PluginLooks::detail(Pictures::stripes(64, 64, 6)), 3);
    EXPECT_EQ(PluginLooks::detail(Pictures::stripes(1, 64, 6)), 0);
    EXPECT_EQ(PluginLooks::dominantShare(Pictures::flat(10, 10, 0, 0, 0, 0)), 1);
    EXPECT_EQ(PluginLooks::dominantShare(Pictures::checker(10, 10, 1)), 0.5);

    test::TempDir dir;
    Pictures::write(dir / "gradient.png", Pictures::stripes(64, 64, 6));
    Pictures::write(dir / "enough.png", Pictures::stripes(64, 64, 11));
    Pictures::write(dir / "clear.png", Pictures::flat(100, 100, 0, 0, 0, 0));
    Pictures::write(dir / "grey.png", Pictures::flat(600, 400, 128, 128, 128));
    Pictures::write(dir / "busy.png", Pictures::noise(600, 400, 3));
    Pictures::writeBytes(dir / "broken.png", "\x89PNG\r\n\x1a\nnothing more");
    EXPECT_DOUBLE_EQ(PluginLooks::fileDetail(dir / "gradient.png"), 3);
    EXPECT_DOUBLE_EQ(PluginLooks::fileDetail(dir / "enough.png"), 5.5);
    EXPECT_GE(PluginLooks::fileDetail(dir / "enough.png"), PluginLooks::minimumDetail);
    EXPECT_EQ(PluginLooks::fileDetail(dir / "broken.png"), 0);
    EXPECT_TRUE(PluginLooks::isMostlyOneColour(dir / "clear.png"));
    EXPECT_TRUE(PluginLooks::isMostlyOneColour(dir / "grey.png"));
    EXPECT_TRUE(PluginLooks::isMostlyOneColour(dir / "broken.png"));
    EXPECT_FALSE(PluginLooks::isMostlyOneColour(dir / "busy.png"));
}

TEST(PluginLooksBundle, ThumbnailIsAnAreaAverage) {
    const auto thumb = PluginImage::thumbnail(Pictures::checker(96, 48, 1), 48);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 48);
    EXPECT_EQ(thumb->height, 24);
    // Each thumbnail pixel covers two white and two black pixels.
    for (std::size_t i = 0; i < thumb->rgba.size(); i += 4) ASSERT_EQ(thumb->rgba[i], 128) << i;
    const auto small = Pictures::noise(20, 10, 4);
    EXPECT_EQ(PluginImage::thumbnail(small, 48), small);
}

class PluginLooksBundleChoice : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path resources = dir / "Pro-Q 3.vst3/Contents/Resources";
    CatalogPlugin proQ = plugin("Pro-Q 3", "FabFilter", {dir / "Pro-Q 3.vst3"});
};

TEST_F(PluginLooksBundleChoice, RanksByScoreThenSizeAndPassesOverFlatPanels) {
    Pictures::write(resources / "Background.png", Pictures::checker(1000, 600, 25));
    Pictures::write(resources / "big/screenshot.png", Pictures::checker(2000, 1200, 50));
    Pictures::write(resources / "knob_big.png", Pictures::checker(600, 400, 25));
    EXPECT_EQ(PluginLooks::bundlePicture(proQ, {}), resources / "big/screenshot.png");
    // The best-named picture is a flat panel: the next is tried.
    Pictures::write(resources / "ProQ3_background.png", Pictures::flat(1000, 600, 90, 90, 90));
    EXPECT_EQ(PluginLooks::bundlePicture(proQ, {}), resources / "big/screenshot.png");
    Pictures::write(resources / "ProQ3_background.png", Pictures::checker(1000, 600, 20));
    EXPECT_EQ(PluginLooks::bundlePicture(proQ, {}), resources / "ProQ3_background.png");
}

TEST_F(PluginLooksBundleChoice, PassesOverSiblingsTransparentAndSmoothPictures) {
    const std::vector<std::string> names{"Pro-C 2", "Pro-R", "Saturn 2"};
    Pictures::write(resources / "bg_ProC2.png", Pictures::checker(1000, 600, 25));
    Pictures::write(resources / "panel_clear.png", Pictures::flat(1000, 600, 0, 0, 0, 0));
    EXPECT_FALSE(PluginLooks::bundlePicture(proQ, names));
    Pictures::write(resources / "bg_ProR.png", Pictures::checker(1000, 600, 25));
    EXPECT_EQ(PluginLooks::bundlePicture(proQ, names), resources / "bg_ProR.png");
    EXPECT_FALSE(PluginLooks::bundlePicture(plugin("Pro-Q 3", "FabFilter"), names));
    EXPECT_FALSE(PluginLooks::bundlePicture(plugin("Pro-Q 3", "FabFilter", {dir / "missing.vst3"}), names));
}

TEST_F(PluginLooksBundleChoice, WalkStopsAfterFourThousandEntries) {
    Pictures::write(resources / "seed.png", Pictures::flat(1, 1, 1, 2, 3));
    const auto bytes = *PluginImage::encodePNG(Pictures::flat(1, 1, 1, 2, 3));
    for (int i = 0; i < PluginLooks::walkLimit; ++i) Pictures::writeBytes(resources / fmt::format("{}.PNG", i), bytes);
    const auto images = PluginLooks::bundleImages(resources);
    EXPECT_EQ(images.size(), std::size_t(PluginLooks::walkLimit));
    EXPECT_EQ(images[0].width, 1);
    EXPECT_TRUE(PluginLooks::bundleImages(dir / "nowhere").empty());
}

// A JPEG cut off inside its first segment once held the header read of a
// file in a loop.
TEST_F(PluginLooksBundleChoice, ACutOffJpegHasNoSize) {
    Pictures::writeBytes(resources / "cut.jpg", std::string_view("\xff\xd8\xff\xe0\x00\x10\x76\x7b", 8));
    Pictures::write(resources / "whole.png", Pictures::flat(3, 2, 1, 2, 3));
    EXPECT_FALSE(PluginImage::fileHeaderSize(resources / "cut.jpg"));
    EXPECT_EQ(PluginImage::fileHeaderSize(resources / "whole.png"), (PluginImage::Size{3, 2}));
    EXPECT_EQ(PluginLooks::bundleImages(resources), (std::vector<PluginLooks::BundleImage>{{resources / "whole.png", 3, 2}}));
}

}  // namespace
}  // namespace tavrel
