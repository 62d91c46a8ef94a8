#include "QVXCore/Cloud/ArrangementPictureCache.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Live/LiveFixtures.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <set>

using namespace tavrel;
namespace fs = std::filesystem;
namespace AP = tavrel::ArrangementPicture;

namespace {

std::string track(const char* kind, int id, const char* name, const std::string& arrangementClips,
                  const std::string& sessionClips = "") {
    return fmt::format(R"(<{0} Id="{1}"><Name><EffectiveName Value="{2}" /><UserName Value="{2}" /></Name>
<DeviceChain><MainSequencer><ClipSlotList><ClipSlot><ClipSlot><Value>{4}</Value></ClipSlot></ClipSlot></ClipSlotList>
<ClipTimeable><ArrangerAutomation><Events>{3}</Events></ArrangerAutomation></ClipTimeable></MainSequencer></DeviceChain></{0}>)",
                       kind, id, name, arrangementClips, sessionClips);
}

std::string clip(const char* kind, double start, double end) {
    return fmt::format(R"(<{0} Id="0" Time="{1}"><CurrentStart Value="{1}" /><CurrentEnd Value="{2}" /></{0}>)", kind, start, end);
}

// Points the cache at a folder for one test and puts it back after.
struct PictureCache {
    test::TempDir dir;
    std::optional<std::string> before;
    explicit PictureCache(std::optional<std::string> value = std::nullopt) {
        if (const char* old = std::getenv("TAVREL_PICTURE_CACHE")) before = old;
        ::setenv("TAVREL_PICTURE_CACHE", value ? value->c_str() : (dir / "cache").c_str(), 1);
    }
    ~PictureCache() {
        if (before) ::setenv("TAVREL_PICTURE_CACHE", before->c_str(), 1);
        else ::unsetenv("TAVREL_PICTURE_CACHE");
        AP::resetForTests();
    }
    fs::path folder() const { return dir / "cache"; }
};

// A drawing that counts its calls and keeps the lanes it was given.
struct CountingRenderer {
    int calls = 0;
    std::vector<AP::Lane> lanes;
    void install() {
        AP::setRenderer([this](DAWKind, const std::vector<AP::Lane>& given, int width, int height, double) {
            ++calls;
            lanes = given;
            AP::Picture picture{width, height, {}};
            picture.rgb.assign(static_cast<std::size_t>(width * height * 3), 0x40);
            return std::optional(picture);
        });
    }
};

void touch(const fs::path& file, int secondsLater) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(secondsLater));
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.insert(it->path().filename());
    return out;
}

}  // namespace

TEST(ArrangementPictureCache, OnlyLiveAndProToolsFilesThatExist) {
    PictureCache cache;
    CountingRenderer renderer;
    renderer.install();
    test::TempDir dir;
    fs::create_directories(dir / "Song.logicx");
    ASSERT_TRUE(Files::writeAtomically(dir / "notes.txt", "x"));
    for (const char* name : {"Song.logicx", "notes.txt", "Missing.als", "Missing.ptx"})
        EXPECT_EQ(AP::cacheFile(dir / name), std::nullopt) << name;
    EXPECT_FALSE(fs::exists(cache.folder()));
    EXPECT_EQ(renderer.calls, 0);
}

TEST(ArrangementPictureCache, WithoutTheDrawingNothingIsDecided) {
    PictureCache cache;
    test::TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "Set.als", test::liveSet(track("MidiTrack", 1, "Bass", clip("MidiClip", 0, 16)))));
    ASSERT_TRUE(Files::writeAtomically(dir / "Song.ptx", "session"));
    EXPECT_EQ(AP::cacheFile(dir / "Set.als"), std::nullopt);
    CountingRenderer renderer;
    renderer.install();
    EXPECT_EQ(AP::cacheFile(dir / "Song.ptx"), std::nullopt);  // no session reader yet
    EXPECT_EQ(namesIn(cache.folder()), std::set<std::string>{});
    EXPECT_EQ(renderer.calls, 0);
}

TEST(ArrangementPictureCache, DrawsOncePerVersionOfTheProject) {
    PictureCache cache;
    CountingRenderer renderer;
    renderer.install();
    test::TempDir dir;
    const fs::path set = dir / "Set.als";
    ASSERT_TRUE(Files::writeAtomically(
        set, test::gzipped(test::liveSet(track("MidiTrack", 1, "Bass", clip("MidiClip", 0, 16) + clip("MidiClip", 32, 40)) +
                                         track("AudioTrack", 2, "Vox", "", clip("AudioClip", 0, 4)) +
                                         track("ReturnTrack", 3, "Reverb", clip("AudioClip", 0, 4))))));
    const auto first = AP::cacheFile(set);
    ASSERT_TRUE(first);
    EXPECT_EQ(renderer.calls, 1);
    EXPECT_EQ(renderer.lanes, (std::vector<AP::Lane>{{"Bass", {{0, 16}, {32, 8}}}, {"Vox", {}}}));
    EXPECT_EQ(first->parent_path(), cache.folder());
    EXPECT_TRUE(first->filename().string().ends_with("-v1.jpg"));
    EXPECT_EQ(first->filename().string().find('-'), 16u);

    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, first->c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    EXPECT_EQ(format->streams[0]->codecpar->codec_id, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(format->streams[0]->codecpar->width, 1280);
    EXPECT_EQ(format->streams[0]->codecpar->height, 720);
    avformat_close_input(&format);

    EXPECT_EQ(AP::cacheFile(set), first);
    EXPECT_EQ(AP::cacheFile(dir / "./Set.als"), first);  // the same path, written another way
    EXPECT_EQ(renderer.calls, 1);

    touch(set, 10);
    const auto second = AP::cacheFile(set);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(renderer.calls, 2);
    EXPECT_EQ(namesIn(cache.folder()), (std::set<std::string>{first->filename(), second->filename()}));
}

TEST(ArrangementPictureCache, ASetWithoutClipsIsMarkedUntilItHasSome) {
    PictureCache cache;
    CountingRenderer renderer;
    renderer.install();
    test::TempDir dir;
    const fs::path set = dir / "Set.als";
    // Session clips only: nothing on the arrangement.
    ASSERT_TRUE(Files::writeAtomically(set, test::liveSet(track("MidiTrack", 1, "Bass", "", clip("MidiClip", 0, 4)))));
    EXPECT_EQ(AP::cacheFile(set), std::nullopt);
    const auto marked = namesIn(cache.folder());
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_TRUE(marked.begin()->ends_with("-v1.none"));
    EXPECT_EQ(fs::file_size(cache.folder() / *marked.begin()), 0u);
    EXPECT_EQ(AP::cacheFile(set), std::nullopt);
    EXPECT_EQ(renderer.calls, 0);

    ASSERT_TRUE(Files::writeAtomically(set, test::liveSet(track("MidiTrack", 1, "Bass", clip("MidiClip", 0, 4)))));
    touch(set, 10);
    EXPECT_TRUE(AP::cacheFile(set));
    EXPECT_EQ(renderer.calls, 1);

    // A set that does not read is marked too.
    ASSERT_TRUE(Files::writeAtomically(dir / "Broken.als", "<Ableton><LiveSet>"));
    EXPECT_EQ(AP::cacheFile(dir / "Broken.als"), std::nullopt);
    EXPECT_EQ(namesIn(cache.folder()).size(), 3u);
}

TEST(ArrangementPictureCache, AnEmptySettingMeansTheCachesFolder) {
    PictureCache cache("");
    EXPECT_EQ(AP::cacheFolder(), Places::productCaches() / "Arrangement Pictures");
}

TEST(ArrangementPictureCache, ProToolsSessionsThroughTheInstalledReader) {
    PictureCache cache;
    CountingRenderer renderer;
    renderer.install();
    AP::setProToolsReader([](std::string_view data) -> std::expected<AP::Arrangement, std::string> {
        if (data != "with clips") return std::unexpected(std::string("no"));
        return AP::Arrangement{DAWKind::proTools, {{"Kick", {{0, 4}}}}, 4};
    });
    test::TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "Song.ptx", "with clips"));
    ASSERT_TRUE(Files::writeAtomically(dir / "Other.ptx", "unreadable"));
    EXPECT_TRUE(AP::cacheFile(dir / "Song.ptx"));
    EXPECT_EQ(AP::cacheFile(dir / "Other.ptx"), std::nullopt);
    EXPECT_EQ(renderer.calls, 1);
}

TEST(ArrangementPictureCache, ClipsOfRealSets) {
    const auto corpus = test::corpus();
    if (!corpus) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        bool clips;
    } cases[] = {
        {"live/live12_0_25_alsparse_clips.als", true},
        {"live/live11_3_13_alp_als2_UNCOMPRESSED.als", true},
        {"live/live11_3_42_abletoolz_skeleton.als", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto data = Files::read(*corpus / c.file, std::uintmax_t(1) << 30);
        if (!data) continue;
        const auto arrangement = AP::readLiveSet(*data);
        ASSERT_TRUE(arrangement) << arrangement.error();
        std::size_t clips = 0;
        for (const auto& lane : arrangement->lanes) {
            clips += lane.clips.size();
            for (const auto& one : lane.clips) EXPECT_GE(one.length, 0);
        }
        EXPECT_EQ(clips > 0, c.clips);
        EXPECT_FALSE(arrangement->lanes.empty());
    }
}
