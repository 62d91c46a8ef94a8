// Swapping cleaned audio into a project's files with the originals kept,
// putting them back, and the container reader under it.

#include "QVXCore/Cleanup/AudioReplacement.h"
#include "QVXCore/Support/Files.h"

#include "CleanupFixtures.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using namespace AudioReplacement;

void put16(std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); }
void put32(std::string& s, uint32_t v) { put16(s, uint16_t(v & 0xFFFF)), put16(s, uint16_t(v >> 16)); }

// A 16-bit mono WAV with a chunk before its audio and one after it.
std::string wavWithChunks(const std::vector<int16_t>& samples, std::string_view before, std::string_view after) {
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, 16);
    put16(body, 1), put16(body, 1), put32(body, 48000), put32(body, 96000), put16(body, 2), put16(body, 16);
    body += "junk";
    put32(body, uint32_t(before.size()));
    body += before;
    if (before.size() % 2) body += '\0';
    body += "data";
    put32(body, uint32_t(samples.size() * 2));
    for (int16_t s : samples) put16(body, uint16_t(s));
    body += "tavr";
    put32(body, uint32_t(after.size()));
    body += after;
    if (after.size() % 2) body += '\0';
    std::string file = "RIFF";
    put32(file, uint32_t(body.size()));
    return file + body;
}

struct Project {
    TempDir dir;
    fs::path bundle = dir / "Song" / "Song.logicx";
    fs::path audio = bundle / "Media" / "Audio Files";
    fs::path originals = dir / "Originals";
    std::vector<fs::path> folders = projectRoot(bundle);

    Project() { fs::create_directories(audio); }

    // An original and its cleaned version, both 16-bit mono of `frames`.
    Plan plan(const std::string& name, int frames = 4800, int index = 0) {
        const fs::path folder = audio / std::to_string(index);
        fs::create_directories(folder);
        const fs::path original = folder / name;
        std::vector<int16_t> samples(frames);
        for (int i = 0; i < frames; ++i) samples[i] = int16_t((i * 37) % 2000 - 1000);
        EXPECT_TRUE(Files::writeAtomically(original, wavWithChunks(samples, "bext-like note", "trailing")));
        const fs::path cleaned = dir / "clean" / std::to_string(index) / name;
        fs::create_directories(cleaned.parent_path());
        writeAudio(cleaned, wavFormat(1, 16), frames, [](int64_t f, int) { return f % 2 ? 0.25f : -0.25f; });
        return Plan{original, cleaned};
    }
};

TEST(AudioLayoutTest, FindsTheAudioDataOfEachContainer) {
    TempDir dir;
    const std::vector<int16_t> samples(100, 7);
    Files::writeAtomically(dir / "chunks.wav", wavWithChunks(samples, "abc", "xyz"));
    const auto wav = AudioLayout::read(dir / "chunks.wav");
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->offset, 12 + 8 + 16 + 8 + 4 + 8);
    EXPECT_EQ(wav->byteCount, 200);
    EXPECT_EQ(wav->format.channelsPerFrame, 1u);
    for (auto type : {platform::AudioFileType::aiff, platform::AudioFileType::caf}) {
        platform::AudioFormat format = wavFormat(2, 24);
        format.fileType = type;
        const fs::path path = dir / ("x." + std::string(platform::fileTypeExtension(type)));
        writeAudio(path, format, 1000, [](int64_t, int) { return 0.1f; });
        const auto layout = AudioLayout::read(path);
        ASSERT_TRUE(layout) << path;
        EXPECT_EQ(layout->byteCount, 1000 * 6) << path;
        EXPECT_EQ(layout->format.sampleRate, 48000) << path;
        EXPECT_EQ(layout->format.channelsPerFrame, 2u) << path;
    }
    Files::writeAtomically(dir / "bad.wav", "RIFF\x10\0\0\0WAVEdata\xff\xff\xff\xff");
    EXPECT_FALSE(AudioLayout::read(dir / "bad.wav"));
}

TEST(AudioReplacementTest, SplicesTheCleanedAudioIntoTheOriginalsContainer) {
    Project project;
    const Plan plan = project.plan("Vox.wav");
    const auto before = *Files::read(plan.original);
    const auto layout = *AudioLayout::read(plan.original);
    const auto result = apply({plan}, project.folders, project.originals);
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    ASSERT_EQ(result.replaced.size(), 1u);

    const auto after = *Files::read(plan.original);
    const auto cleaned = *Files::read(plan.cleaned);
    const auto cleanedLayout = *AudioLayout::read(plan.cleaned);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, layout.offset), before.substr(0, layout.offset));
    EXPECT_EQ(after.substr(layout.offset + layout.byteCount), before.substr(layout.offset + layout.byteCount));
    EXPECT_EQ(after.substr(layout.offset, layout.byteCount), cleaned.substr(cleanedLayout.offset, layout.byteCount));
    EXPECT_EQ(result.replaced[0].cleanedSHA256, *fileDigest(plan.original));
    EXPECT_EQ(Files::read(project.originals / "Vox.wav"), before);

    const auto list = Json::parse(*Files::read(project.originals / std::string(listName)));
    ASSERT_TRUE(list && list->is_array() && list->size() == 1u);
    EXPECT_EQ((*list)[0].size(), 4u);
    EXPECT_EQ((*list)[0]["backup"], "Vox.wav");
    EXPECT_EQ((*list)[0]["original"], plan.original.string());

    EXPECT_EQ(restore(project.originals), (std::pair<int, std::optional<std::string>>{1, std::nullopt}));
    EXPECT_EQ(Files::read(plan.original), before);
    // Again: the original is already back and counts as restored.
    EXPECT_EQ(restore(project.originals), (std::pair<int, std::optional<std::string>>{1, std::nullopt}));
}

TEST(AudioReplacementTest, TwoOriginalsOfOneNameAreKeptApart) {
    Project project;
    const auto result = apply({project.plan("Vox.wav", 4800, 0), project.plan("Vox.wav", 4800, 1)}, project.folders,
                              project.originals);
    ASSERT_FALSE(result.stoppedAt) << *result.stoppedAt;
    ASSERT_EQ(result.replaced.size(), 2u);
    EXPECT_EQ(result.replaced[0].backup, "Vox.wav");
    EXPECT_EQ(result.replaced[1].backup, "Vox 2.wav");
}

TEST(AudioReplacementTest, AReadBackFailureStopsWithTheOriginalPutBack) {
    Project project;
    std::vector<Plan> plans;
    for (int i = 0; i < 5; ++i) plans.push_back(project.plan(fmt::format("T{}.wav", i), 4800, i));
    std::vector<std::string> before;
    for (const auto& p : plans) before.push_back(*Files::read(p.original));
    int overwrites = 0;
    setAfterOverwriteHookForTests([&](const fs::path& original) {
        if (++overwrites == 3) Files::writeAtomically(original, "spoilt");
    });
    const auto result = apply(plans, project.folders, project.originals);
    setAfterOverwriteHookForTests(nullptr);
    EXPECT_EQ(result.stoppedAt,
              "Stopped at T2.wav: after writing it did not read back as the cleaned audio. Its original was put back.");
    ASSERT_EQ(result.replaced.size(), 2u);
    EXPECT_EQ(decodeList(*Files::read(project.originals / std::string(listName))), result.replaced);
    EXPECT_NE(Files::read(plans[0].original), before[0]);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(Files::read(plans[i].original), before[i]) << i;
}

TEST(AudioReplacementTest, AnOriginalThatCannotBePutBackIsNamedWhereItIsKept) {
    Project project;
    const Plan plan = project.plan("Vox.wav");
    setAfterOverwriteHookForTests([&](const fs::path& original) {
        Files::writeAtomically(original, "spoilt");
        fs::remove(project.originals / "Vox.wav");
    });
    const auto result = apply({plan}, project.folders, project.originals);
    setAfterOverwriteHookForTests(nullptr);
    EXPECT_EQ(result.stoppedAt,
              "Stopped at Vox.wav: after writing it did not read back as the cleaned audio. Its original is kept in Originals.");
    EXPECT_TRUE(result.replaced.empty());
    EXPECT_TRUE(decodeList(*Files::read(project.originals / std::string(listName))).empty());
}

TEST(AudioReplacementTest, StopTexts) {
    Project project;
    const Plan good = project.plan("Vox.wav");
    fs::create_directories(project.dir / "Elsewhere");
    const fs::path outside = project.dir / "Elsewhere" / "Far.wav";
    fs::copy_file(good.original, outside);
    const fs::path stereo = project.dir / "stereo.wav";
    writeAudio(stereo, wavFormat(2, 16), 4800, [](int64_t, int) { return 0.1f; });
    const fs::path rate = project.dir / "rate.wav";
    writeAudio(rate, wavFormat(1, 16, 44100), 4800, [](int64_t, int) { return 0.1f; });
    const fs::path shorter = project.dir / "short.wav";
    writeAudio(shorter, wavFormat(1, 16), 100, [](int64_t, int) { return 0.1f; });
    const fs::path notAudio = project.dir / "notes.wav";
    Files::writeAtomically(notAudio, "text");
    const fs::path aFile = project.dir / "plain";
    Files::writeAtomically(aFile, "x");

    struct Case {
        Plan plan;
        std::vector<fs::path> folders;
        fs::path originals;
        std::string stop;
    };
    const std::string untouched = ". Nothing of it was changed.";
    const std::vector<Case> cases{
        {good, project.folders, aFile / "sub", "The folder for the originals could not be made: Not a directory"},
        {{outside, good.cleaned}, project.folders, project.originals,
         "Stopped at Far.wav: Far.wav is not in the project's own folder — it may belong to other projects too" + untouched},
        {{good.original, notAudio}, project.folders, project.originals,
         "Stopped at Vox.wav: the cleaned file's the cleaned notes.wav could not be read" + untouched},
        {{good.original, rate}, project.folders, project.originals,
         "Stopped at Vox.wav: the cleaned file's sample rate 44100 is not the original's 48000" + untouched},
        {{good.original, stereo}, project.folders, project.originals,
         "Stopped at Vox.wav: the cleaned file's 2 channel(s), not the original's 1" + untouched},
        {{good.original, shorter}, project.folders, project.originals,
         "Stopped at Vox.wav: the cleaned file's 100 frames, not the original's 4800" + untouched},
        {good, {}, project.originals,
         "Stopped at Vox.wav: Vox.wav is not in the project's own folder — it may belong to other projects too" + untouched},
    };
    const auto before = Files::read(good.original);
    for (const auto& c : cases) {
        EXPECT_EQ(apply({c.plan}, c.folders, c.originals).stoppedAt, c.stop);
        EXPECT_EQ(Files::read(good.original), before);
    }
    // A kept copy's name already taken by a stray file.
    fs::create_directories(project.dir / "Stray");
    Files::writeAtomically(project.dir / "Stray" / "Vox.wav", "stray");
    const auto taken = apply({good}, project.folders, project.dir / "Stray");
    ASSERT_TRUE(taken.stoppedAt);
    EXPECT_TRUE(taken.stoppedAt->starts_with("Stopped at Vox.wav: its original could not be kept (")) << *taken.stoppedAt;
    EXPECT_EQ(Files::read(good.original), before);
    EXPECT_EQ(restore(project.dir / "Nowhere"), (std::pair<int, std::optional<std::string>>{0, "No list of originals in Nowhere."}));
}

TEST(AudioReplacementTest, ALaterCallKeepsTheEarlierOriginalsListed) {
    Project project;
    const Plan first = project.plan("Vox.wav", 4800, 0);
    const Plan second = project.plan("Gtr.wav", 4800, 1);
    const auto firstBefore = Files::read(first.original);
    const auto secondBefore = Files::read(second.original);
    ASSERT_FALSE(apply({first}, project.folders, project.originals).stoppedAt);
    ASSERT_FALSE(apply({second}, project.folders, project.originals).stoppedAt);
    EXPECT_EQ(decodeList(*Files::read(project.originals / std::string(listName))).size(), 2u);
    EXPECT_EQ(restore(project.originals).first, 2);
    EXPECT_EQ(Files::read(first.original), firstBefore);
    EXPECT_EQ(Files::read(second.original), secondBefore);
}

TEST(AudioReplacementTest, RestoreLeavesAFileChangedSinceAlone) {
    Project project;
    const Plan vox = project.plan("Vox.wav", 4800, 0);
    const Plan gtr = project.plan("Gtr.wav", 4800, 1);
    ASSERT_FALSE(apply({vox, gtr}, project.folders, project.originals).stoppedAt);
    Files::writeAtomically(vox.original, "the user's newer take");
    const auto [restored, problem] = restore(project.originals);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(problem, "Vox.wav has changed since it was cleaned — it was left as it is.");
    EXPECT_EQ(Files::read(vox.original), "the user's newer take");
}

TEST(AudioReplacementTest, ProjectFolders) {
    EXPECT_EQ(projectRoot("/m/Song/Song.logicx"), (std::vector<fs::path>{"/m/Song/Song.logicx", "/m/Song"}));
    EXPECT_EQ(projectRoot("/m/Projects/Song.LOGICX"), (std::vector<fs::path>{"/m/Projects/Song.LOGICX"}));
    EXPECT_EQ(projectRoot("/m/Set/Set.als"), (std::vector<fs::path>{"/m/Set"}));
    EXPECT_TRUE(projectRoot("/m/Song.ptx").empty());
    EXPECT_FALSE(outsideProjectProblem("/m/Song/Audio/a.wav", {"/m/Song"}));
    EXPECT_TRUE(outsideProjectProblem("/m/Song 2/a.wav", {"/m/Song"}));
}

}  // namespace
}  // namespace tavrel::test
