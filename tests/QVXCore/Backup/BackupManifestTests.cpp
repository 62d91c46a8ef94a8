#include "QVXCore/Backup/BackupManifest.h"

#include "BackupTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

BackupManifest::File file(std::string p, std::int64_t s = 0, std::int64_t m = 0) {
    return {std::move(p), std::string(BackupManifest::emptyHash), s, m};
}

}  // namespace

TEST(BackupManifest, WritesTheExampleByteForByte) {
    BackupManifest manifest;
    manifest.root = "Selftest Song";
    manifest.daw = BackupRoot::DAW::logic;
    manifest.files = {file("Audio Files/Lead Vocal.wav", 0, 1'700'000'000)};
    const std::string expected =
        R"({"v":1,"root":"Selftest Song","daw":"logic","files":[{"p":"Audio Files/Lead Vocal.wav","h":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","s":0,"m":1700000000}]})";
    EXPECT_EQ(manifest.canonicalJSON(), expected);
    EXPECT_EQ(manifest.digest(), "7921b8ee5f04acecc00e75758d9bb4139b347670eab69bacb285212017ab9476");
    EXPECT_EQ(BackupManifest::decode(expected), manifest);
    EXPECT_EQ(sha256Hex(""), BackupManifest::emptyHash);

    manifest.files.clear();
    EXPECT_TRUE(manifest.canonicalJSON().ends_with(R"(,"files":[]})"));
}

TEST(BackupManifest, OrdersPathsByCodePointsWhateverTheirOrderInMemory) {
    const auto a = BackupManifest::make("S", BackupRoot::DAW::other,
                                        {file("Audio Files/a.wav"), file("A/b"), file("Audio Files/B.wav"), file("A-b/x"),
                                         file("e\xCC\x81.wav"), file("d.wav")});
    std::vector<std::string> order;
    for (const auto& f : a.files) order.push_back(f.p);
    // The decomposed é sorts as its composed form, after every ASCII name.
    EXPECT_EQ(order, (std::vector<std::string>{"A-b/x", "A/b", "Audio Files/B.wav", "Audio Files/a.wav", "d.wav",
                                               "e\xCC\x81.wav"}));
    BackupManifest b = a;
    std::reverse(b.files.begin(), b.files.end());
    EXPECT_EQ(a.canonicalJSON(), b.canonicalJSON());
    EXPECT_EQ(a.digest(), b.digest());
}

TEST(BackupManifest, QuotesControlCharactersAsWritten) {
    struct Case {
        std::string text, quoted;
    };
    const std::vector<Case> cases = {
        {"a\tb", R"("a\tb")"},
        {std::string("a\x01") + "b", R"("a\u0001b")"},
        {"a\bb", R"("a\u0008b")"},
        {"a\x1b", R"("a\u001b")"},
        {"\"q\\\n\r", R"("\"q\\\n\r")"},
        {"caf\xC3\xA9/x\x7f", "\"caf\xC3\xA9/x\x7f\""},
    };
    for (const auto& c : cases) EXPECT_EQ(canonicalQuoted(c.text), c.quoted) << c.quoted;
}

TEST(BackupManifest, DecodesTimesAndRefusesWhatIsNotAManifest) {
    const auto m = [](const std::string& value) {
        return BackupManifest::decode(R"({"v":1,"root":"S","daw":"ableton","files":[{"p":"a","h":"x","s":1)" + value + "}]}")
            .files.at(0)
            .m;
    };
    EXPECT_EQ(m(R"(,"m":17.9)"), 17);
    EXPECT_EQ(m(R"(,"m":-0.5)"), -1);
    EXPECT_EQ(m(R"(,"m":null)"), 0);
    EXPECT_EQ(m(""), 0);
    EXPECT_EQ(m(R"(,"m":12,"extra":true)"), 12);

    for (const char* bad : {R"({"v":1,"root":"S","daw":"cubase","files":[]})", R"({"v":1,"root":"S","files":[]})",
                            R"({"v":1,"root":"S","daw":"logic","files":[{"p":"a","h":"x","s":1.5}]})",
                            R"({"v":1,"root":"S","daw":"logic","files":[{"p":"a","h":"x","s":1,"m":"soon"}]})",
                            R"({"v":1,"root":"S","daw":"logic","files":[{"p":"a","h":"x","s":1,"m":1e300}]})",
                            R"([1])", "not json"})
        EXPECT_THROW(BackupManifest::decode(bad), BackupManifest::DecodeError) << bad;
}

TEST(BackupHashCache, MatchesOnlyTheExactSizeAndTime) {
    BackupHashCache cache;
    const double when = 1'700'000'000.123456;
    cache.entries["a.wav"] = {10, when, "h"};
    EXPECT_EQ(cache.lookup("a.wav", 10, when), "h");
    EXPECT_EQ(cache.lookup("a.wav", 10, when + 1e-6), std::nullopt);
    EXPECT_EQ(cache.lookup("a.wav", 11, when), std::nullopt);
    EXPECT_EQ(cache.lookup("b.wav", 10, when), std::nullopt);
    cache.entries["n.wav"] = {1, std::nan(""), "h"};
    EXPECT_EQ(cache.lookup("n.wav", 1, std::nan("")), std::nullopt);
}

TEST(BackupHashCache, SavesIntoANewFolderAndReadsBackTheSameTimes) {
    test::TempDir dir;
    BackupHashCache cache;
    cache.entries["Audio Files/a.wav"] = {10, 1'700'000'000.123456789, std::string(BackupManifest::emptyHash)};
    cache.entries["x"] = {0, 0.1, "h"};
    const fs::path file = dir / "OskivaBackup/deep/key.json";
    cache.save(file);
    EXPECT_EQ(BackupHashCache::load(file), cache);
    EXPECT_EQ(BackupHashCache::location("abc").filename(), "abc.json");
    EXPECT_EQ(BackupHashCache::location("abc").parent_path().filename(), "OskivaBackup");
}

TEST(BackupHashCache, AnUnreadableCacheLoadsEmpty) {
    test::TempDir dir;
    const std::vector<std::string> bodies = {
        "", "not json", "{}", R"({"entries":[]})", R"({"entries":{"a":{"size":1,"modified":2}}})",
        R"({"entries":{"a":{"size":"1","modified":2,"hash":"h"}}})", R"({"entries":{"a":{"size":1.5,"modified":2,"hash":"h"}}})",
    };
    for (const auto& body : bodies) {
        test::writeFile(dir / "cache.json", body);
        EXPECT_TRUE(BackupHashCache::load(dir / "cache.json").entries.empty()) << body;
    }
    EXPECT_TRUE(BackupHashCache::load(dir / "missing.json").entries.empty());
    fs::create_directory(dir / "folder.json");
    EXPECT_TRUE(BackupHashCache::load(dir / "folder.json").entries.empty());
    EXPECT_EQ(BackupHashCache::fromBytes(R"({"entries":{"a":{"hash":"h","modified":2.5,"size":3,"more":1}},"x":0})")
                  .lookup("a", 3, 2.5),
              "h");
}
