#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/ProfileStore.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using P = NamingProfile;

P makeProfile(std::string name, std::string format = "{name}") {
    return P(P::ID::random(), std::move(name), std::nullopt, std::move(format), {}, {}, P::Casing::asIs,
             P::Separator::space, P::Numbering::suffix, 40, true);
}

std::vector<std::string> namesOf(const std::vector<P>& profiles) {
    std::vector<std::string> names;
    for (const auto& profile : profiles) names.push_back(profile.name);
    return names;
}

class ProfileStoreTest : public ::testing::Test {
protected:
    test::TempDir temp;
    fs::path folder = temp / "Harrowdesk" / "Profiles";
    ProfileStore store{folder};

    // Writes a file by hand, as a user copying profiles in would.
    fs::path place(const std::string& fileName, std::string_view bytes) {
        const fs::path path = folder / fileName;
        EXPECT_TRUE(Files::writeAtomically(path, bytes));
        return path;
    }

    // Dates relative to one fixed moment, so equal offsets are equal dates.
    const fs::file_time_type now = fs::file_time_type::clock::now();
    void setDate(const fs::path& path, int secondsFromNow) const {
        fs::last_write_time(path, now + std::chrono::seconds(secondsFromNow));
    }

    std::vector<fs::path> filesInFolder() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(ProfileStoreTest, CreatesItsFolderAndDefaultsToTheSupportFolder) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(store.directory(), folder);
    EXPECT_EQ(ProfileStore::defaultFolder(), Places::projectSupport() / "Profiles");
    EXPECT_EQ(ProfileStore::defaultFolder().parent_path().filename(), "Harrowdesk");
    EXPECT_EQ(ProfileStore::checkFolder().filename().string(),
              "qvx-check-profiles-" + std::to_string(::getpid()));
    EXPECT_EQ(ProfileStore::fileExtension, "qvxprofile");
    EXPECT_EQ(ProfileStore::queueLabel, "qvx.profilestore");
}

TEST_F(ProfileStoreTest, SaveWritesTheIdNamedFileAndReadsBack) {
    auto profile = makeProfile("Mine");
    profile.note = "loud";
    profile.dictionary["strat"] = "Strat Clean";

    auto saved = store.save(profile);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, folder / (profile.id.string() + ".qvxprofile"));
    EXPECT_EQ(saved->filename().string().size(), 36u + 1 + 10);
    EXPECT_EQ(Files::read(*saved), profile.encoded());
    EXPECT_EQ(store.savedProfiles(), std::vector<P>{profile});

    // Saving again replaces the same file; no temporary files are left.
    profile.name = "Mine too";
    ASSERT_TRUE(store.save(profile));
    EXPECT_EQ(store.savedProfiles(), std::vector<P>{profile});
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{profile.id.string() + ".qvxprofile"});
}

TEST_F(ProfileStoreTest, SaveFailuresAreReturned) {
    auto unusable = makeProfile("Broken");
    unusable.maxLength = 0;
    auto refused = store.save(unusable);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("\u201cBroken\u201d"), std::string::npos) << refused.error();
    EXPECT_TRUE(filesInFolder().empty());

    // A plain file where the folder should be: creation failed quietly, the
    // save says why.
    place("blocker", "");
    ProfileStore blocked(folder / "blocker" / "Profiles");
    auto failed = blocked.save(makeProfile("Mine"));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
}

TEST_F(ProfileStoreTest, ListingPutsUnshadowedBuiltInsFirstThenSavedByCodePoint) {
    for (const char* name : {"beta", "Zed", "\u00C9mile", "Alpha", "producer", "_under"})
        ASSERT_TRUE(store.save(makeProfile(name)));

    EXPECT_EQ(namesOf(store.allProfiles()),
              (std::vector<std::string>{"Mixing engineer", "Stem delivery", "Clean up existing", "Alpha", "Zed",
                                        "_under", "beta", "producer", "\u00C9mile"}));
    EXPECT_EQ(store.savedProfiles().size(), 6u);

    // Without saved profiles the picker holds the four built-in ones.
    ProfileStore empty(temp / "nothing");
    EXPECT_EQ(empty.allProfiles(), NamingTemplate::builtInProfiles());
    EXPECT_TRUE(empty.savedProfiles().empty());
}

TEST_F(ProfileStoreTest, LoadingSkipsWhatIsNotAProfileFile) {
    const auto good = makeProfile("Good");
    ASSERT_TRUE(store.save(good));
    auto tooShort = makeProfile("Too short");
    tooShort.maxLength = -4;
    auto tooLong = makeProfile("Too long");
    tooLong.maxLength = 100000;

    place("garbage.qvxprofile", "not json");
    place("partial.qvxprofile", R"({"name": "Partial", "format": "{name}"})");
    place("short.qvxprofile", tooShort.encoded());
    place("long.qvxprofile", tooLong.encoded());
    place("upper.QVXPROFILE", makeProfile("Upper").encoded());
    place("plain.json", makeProfile("Json").encoded());
    place("noext", makeProfile("Bare").encoded());
    fs::create_directory(folder / "folder.qvxprofile");

    EXPECT_EQ(store.savedProfiles(), std::vector<P>{good});
    // Skipped files stay on disk.
    EXPECT_TRUE(fs::exists(folder / "garbage.qvxprofile"));
    EXPECT_TRUE(fs::exists(folder / "short.qvxprofile"));
}

TEST_F(ProfileStoreTest, OneProfilePerNameIgnoringCaseNewestFileWins) {
    const auto older = makeProfile("Drums");
    const auto newer = makeProfile("DRUMS");
    const auto other = makeProfile("Keys");
    const auto olderPath = place("b.qvxprofile", older.encoded());
    const auto newerPath = place("c.qvxprofile", newer.encoded());
    place("a.qvxprofile", other.encoded());
    setDate(olderPath, -100);
    setDate(newerPath, -10);

    auto saved = store.savedProfiles();
    std::sort(saved.begin(), saved.end(), [](const P& a, const P& b) { return a.name < b.name; });
    EXPECT_EQ(saved, (std::vector<P>{newer, other}));

    // On equal dates the first file met (by file name) stays.
    setDate(olderPath, -10);
    saved = store.savedProfiles();
    std::sort(saved.begin(), saved.end(), [](const P& a, const P& b) { return a.name < b.name; });
    EXPECT_EQ(saved, (std::vector<P>{older, other}));

    // Decomposed and precomposed spellings are one name.
    const auto composed = place("d.qvxprofile", makeProfile("Caf\u00E9").encoded());
    const auto decomposed = makeProfile("CAFE\u0301");
    place("e.qvxprofile", decomposed.encoded());
    setDate(composed, -50);
    const auto names = namesOf(store.savedProfiles());
    EXPECT_EQ(names.size(), 3u);
    EXPECT_NE(std::find(names.begin(), names.end(), decomposed.name), names.end());
}

TEST_F(ProfileStoreTest, RemoveTakesEveryFileOfTheIdAndReportsFailures) {
    const auto kept = makeProfile("Kept");
    const auto doomed = makeProfile("Doomed");
    ASSERT_TRUE(store.save(kept));
    ASSERT_TRUE(store.save(doomed));
    // A copy dropped in by hand under its own file name.
    place("Doomed copy.qvxprofile", doomed.encoded());

    auto removed = store.remove(doomed);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(store.savedProfiles(), std::vector<P>{kept});
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{kept.id.string() + ".qvxprofile"});

    // Nothing left to remove is not a failure.
    EXPECT_TRUE(store.remove(doomed));
    EXPECT_TRUE(ProfileStore(temp / "never made" / "x").remove(doomed));

    // A removal that fails is reported (a non-empty folder where the file
    // should be cannot be removed, even by root).
    const auto stuck = makeProfile("Stuck");
    fs::create_directories(store.fileFor(stuck.id) / "inside");
    auto failed = store.remove(stuck);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("\u201cStuck\u201d"), std::string::npos) << failed.error();
}

TEST_F(ProfileStoreTest, ExportGivesTheFileFormWithAFreshId) {
    auto profile = P(*P::ID::fromString("0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9"), "Band", std::nullopt,
                     "{nn} {name}", {{"kick", "Thump"}}, {}, P::Casing::upper, P::Separator::underscore,
                     P::Numbering::none, 24, false);
    auto bytes = store.exportData(profile);
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = P::decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_NE(back->id, profile.id);
    const std::string fresh = back->id.string();
    EXPECT_EQ(*bytes,
              "{\n"
              "  \"casing\": \"upper\",\n"
              "  \"dictionary\": {},\n"
              "  \"format\": \"{nn} {name}\",\n"
              "  \"id\": \"" + fresh + "\",\n"
              "  \"maxLength\": 24,\n"
              "  \"name\": \"Band\",\n"
              "  \"numbering\": \"none\",\n"
              "  \"preserveMeaningfulNames\": false,\n"
              "  \"roleNames\": {\n"
              "    \"kick\": \"Thump\"\n"
              "  },\n"
              "  \"separator\": \"underscore\"\n"
              "}");
    back->id = profile.id;
    EXPECT_EQ(*back, profile);
    EXPECT_NE(P::decode(*store.exportData(profile))->id, P::ID::fromString(fresh));
    EXPECT_TRUE(filesInFolder().empty());

    profile.maxLength = 9999;
    EXPECT_FALSE(store.exportData(profile));
}

TEST_F(ProfileStoreTest, ImportRefusesWhatItCannotUse) {
    const auto unreadable = ProfileStore::ImportError::unreadable();
    EXPECT_EQ(unreadable.message(), "That file is not a naming profile.");

    auto missingKey = makeProfile("Mine").toJson();
    missingKey.erase("numbering");
    auto badLength = makeProfile("Mine");
    badLength.maxLength = -1;
    for (const std::string& bytes : {std::string(), std::string("\xff\xfe"), std::string("[]"), std::string("{}"),
                                     Json::dump(missingKey), badLength.encoded()}) {
        auto result = store.importProfile(bytes);
        ASSERT_FALSE(result) << bytes;
        EXPECT_EQ(result.error(), unreadable) << bytes;
    }

    auto result = store.importProfile(makeProfile("Mine", "{Name} {name} {bpm}_{Name} {12}").encoded());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ProfileStore::ImportError::unknownTokens({"{Name}", "{bpm}", "{Name}"}));
    EXPECT_NE(result.error(), ProfileStore::ImportError::unknownTokens({"{Name}", "{bpm}"}));
    EXPECT_NE(result.error(), unreadable);
    EXPECT_EQ(result.error().message(),
              "This profile uses {Name}, {bpm}, {Name}, which this version does not understand. "
              "Update the app, or edit the profile before using it.");
    EXPECT_EQ(ProfileStore::ImportError::unknownTokens({"{x}"}).message(),
              "This profile uses {x}, which this version does not understand. "
              "Update the app, or edit the profile before using it.");
}

TEST_F(ProfileStoreTest, ImportPicksAFreeNameAndAFreshIdWithoutSaving) {
    for (const char* name : {"Mine", "Mine (imported)", "Mine (imported 2)", "Solo"})
        ASSERT_TRUE(store.save(makeProfile(name)));
    const auto before = filesInFolder();

    struct Case {
        std::string incoming;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"Mine", "Mine (imported 3)"},
        {"Solo", "Solo (imported)"},
        {"mine", "mine"},            // names are compared with case here
        {"Producer", "Producer"},    // built-in names are not taken
        {"Mine (imported)", "Mine (imported) (imported)"},
        {"Fresh", "Fresh"},
    };
    for (const auto& [incoming, expected] : cases) {
        auto original = makeProfile(incoming);
        original.roleNames["kick"] = "Thump";
        auto imported = store.importProfile(original.encoded());
        ASSERT_TRUE(imported) << incoming << ": " << imported.error().message();
        EXPECT_EQ(imported->name, expected);
        EXPECT_NE(imported->id, original.id);
        imported->id = original.id;
        imported->name = original.name;
        EXPECT_EQ(*imported, original);
    }
    EXPECT_EQ(filesInFolder(), before);
}

TEST_F(ProfileStoreTest, ConcurrentCallersAreServedOneAtATime) {
    constexpr int threads = 6, perThread = 15;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < perThread; ++i) {
                EXPECT_TRUE(store.save(makeProfile(fmt::format("T{} P{}", t, i))));
                (void)store.allProfiles();
            }
        });
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(store.savedProfiles().size(), std::size_t(threads * perThread));
}

}  // namespace
}  // namespace tavrel
