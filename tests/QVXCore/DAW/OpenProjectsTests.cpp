#include "QVXCore/DAW/OpenProjects.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::RunningApplication;

TEST(OpenProject, IdFromStandardisedPathElseName) {
    EXPECT_EQ((OpenProject{DAWKind::logic, "Song", fs::path("/Users/me/Music/../Song.logicx/"), true, true}).id(),
              "logic:/Users/me/Song.logicx");
    EXPECT_EQ((OpenProject{DAWKind::proTools, "Mix", fs::path("/S//Mix.ptx"), std::nullopt, false}).id(),
              "proTools:/S/Mix.ptx");
    EXPECT_EQ((OpenProject{DAWKind::ableton, "Untitled", std::nullopt, std::nullopt, false}).id(), "ableton:Untitled");
    EXPECT_EQ((OpenProject{DAWKind::logic, "", std::nullopt, std::nullopt, false}).id(), "logic:");
}

TEST(OpenProject, EqualOnlyWhenAllFieldsAre) {
    const OpenProject a{DAWKind::logic, "Song", fs::path("/a.logicx"), std::nullopt, true};
    OpenProject b = a;
    EXPECT_EQ(a, b);
    b.edited = false;
    EXPECT_NE(a, b);
    b = a;
    b.front = false;
    EXPECT_NE(a, b);
}

TEST(OpenProjects, PickPrefersTheOrderThenFrontThenFirst) {
    const OpenProject logicA{DAWKind::logic, "A", std::nullopt, std::nullopt, false};
    const OpenProject logicB{DAWKind::logic, "B", std::nullopt, std::nullopt, true};
    const OpenProject liveC{DAWKind::ableton, "C", std::nullopt, std::nullopt, false};
    const OpenProject liveD{DAWKind::ableton, "D", std::nullopt, std::nullopt, false};
    const OpenProject ptE{DAWKind::proTools, "E", std::nullopt, std::nullopt, true};
    const std::vector<OpenProject> all{liveC, logicA, ptE, liveD, logicB};

    struct Case {
        const char* name;
        std::vector<OpenProject> projects;
        std::vector<DAWKind> order;
        std::optional<DAWKind> only;
        std::optional<OpenProject> picked;
    } cases[] = {
        {"no projects", {}, {DAWKind::logic}, std::nullopt, std::nullopt},
        {"default order, front of Logic", all, {}, std::nullopt, logicB},
        {"given order first", all, {DAWKind::proTools}, std::nullopt, ptE},
        {"first when none in front", all, {DAWKind::ableton, DAWKind::logic}, std::nullopt, liveC},
        {"order DAW without projects is passed over", {liveD, ptE}, {DAWKind::logic}, std::nullopt, liveD},
        {"restricted to one DAW", all, {DAWKind::logic}, DAWKind::proTools, ptE},
        {"restricted DAW has nothing", {logicA, liveC}, {}, DAWKind::proTools, std::nullopt},
        {"no front Logic project", {logicA, liveC}, {}, std::nullopt, logicA},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenProjects::pick(c.projects, c.order, c.only), c.picked) << c.name;
}

TEST(OpenProjects, AfterQuit) {
    using OpenProjects::AfterQuit;
    struct Case {
        DAWKind quit, session;
        bool read, runsAgain, busy;
        AfterQuit answer;
    } cases[] = {
        {DAWKind::logic, DAWKind::logic, true, false, false, AfterQuit::forget},
        {DAWKind::logic, DAWKind::logic, true, false, true, AfterQuit::waitForRun},
        {DAWKind::logic, DAWKind::logic, false, false, true, AfterQuit::keep},
        {DAWKind::logic, DAWKind::ableton, true, false, false, AfterQuit::keep},
        {DAWKind::proTools, DAWKind::proTools, true, true, true, AfterQuit::keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenProjects::afterQuit(c.quit, c.session, c.read, c.runsAgain, c.busy), c.answer);
}

RunningApplication app(int32_t pid, std::optional<std::string> bundleID) {
    RunningApplication application;
    application.pid = pid;
    application.bundleIdentifier = std::move(bundleID);
    return application;
}

TEST(OpenProjects, RunningApplicationMatchesLiveByPrefixOthersExactly) {
    auto workspace = std::make_shared<platform::MemoryWorkspace>();
    for (auto& application : {app(1, std::nullopt), app(2, "com.apple.logic10.helper"), app(3, "com.ableton.live.suite"),
                              app(4, "com.apple.logic10"), app(5, "com.apple.logic10"), app(6, "com.avid.protools"),
                              app(7, "com.ableton.live")})
        workspace->add(application);
    platform::setWorkspace(workspace);
    EXPECT_EQ(OpenProjects::runningApplication(DAWKind::logic)->pid, 4);
    EXPECT_EQ(OpenProjects::runningApplication(DAWKind::ableton)->pid, 3);
    EXPECT_EQ(OpenProjects::runningApplication(DAWKind::proTools), std::nullopt);
    platform::resetWorkspace();
}

TEST(OpenProjects, LiveControlSurfaces) {
    const std::string startedOld = "2024-01-01T10:00:00.000000: info: Started: Live 12.0.5\n";
    const std::string startedNew = "2024-01-02T10:00:00.000000: info: Started: Live 12.1.5\n";
    auto surface = [](const std::string& name) {
        return "t: info: MidiRemoteScript: Control Surface=\"" + name + "\" loaded\n";
    };
    struct Case {
        const char* name;
        std::string log;
        std::optional<std::vector<std::string>> surfaces;
    } cases[] = {
        {"no start line", "Midi Remote Scripts:\n" + surface("Push2"), std::nullopt},
        {"no list after the last start", startedOld + "Midi Remote Scripts:\n" + surface("APC40") + startedNew,
         std::nullopt},
        {"names in order, the last list counts",
         startedOld + startedNew + "Midi Remote Scripts:\n" + surface("Old") + "t: Midi Remote Scripts:\n\n" +
             "t: info: something else\n" + surface("Push2") + surface("Tavrel") + "t: info: other\n" + surface("Late"),
         std::vector<std::string>{"Push2", "Tavrel"}},
        {"rest of the marker line counts as the first line",
         startedNew + "t: Midi Remote Scripts: MidiRemoteScript Control Surface=\"Inline\"\n" + surface("Next"),
         std::vector<std::string>{"Inline", "Next"}},
        {"a list without names is empty", startedNew + "Midi Remote Scripts:\nt: info: nothing\n",
         std::vector<std::string>{}},
        {"needs MidiRemoteScript and the quote right after =",
         startedNew + "Midi Remote Scripts:\nControl Surface=\"A\"\nMidiRemoteScript Control Surface= \"B\"\n" +
             surface("C"),
         std::vector<std::string>{"C"}},
        {"no more than 12 non-empty lines",
         [&] {
             std::string log = startedNew + "Midi Remote Scripts:\n";
             for (int i = 0; i < 11; ++i) log += "t: info: filler\n\n";
             return log + surface("Twelfth") + surface("Thirteenth");
         }(),
         std::vector<std::string>{"Twelfth"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenProjects::liveControlSurfaces(c.log), c.surfaces) << c.name;
}

TEST(OpenProjects, FromLiveLogReadsTheChosenFoldersTail) {
    test::TempDir prefs;
    fs::create_directories(prefs / "Live 12.1.5");
    fs::create_directories(prefs / "Live 11.3.4");
    std::ofstream(prefs / "Live Log.txt") << "a file, not a folder";
    // A log longer than 2 MiB whose cut falls inside a two-byte character.
    std::string log(OpenProjects::liveLogTailBytes, 'x');
    log.insert(0, "HEAD\xC3");
    log[5] = '\xA9';
    log.replace(log.size() - 5, 5, "\nEND\n");
    std::ofstream(prefs / "Live 12.1.5/Log.txt", std::ios::binary) << log;

    std::vector<fs::path> offered;
    std::optional<std::string> askedVersion;
    auto chooseNewest = [&](const std::vector<fs::path>& folders, const std::optional<std::string>& version) {
        offered = folders;
        askedVersion = version;
        return std::optional<fs::path>(prefs / "Live 12.1.5");
    };
    auto text = OpenProjects::fromLiveLog(prefs.path(), "12.1.5", chooseNewest);
    ASSERT_TRUE(text);
    EXPECT_EQ(offered, (std::vector<fs::path>{prefs / "Live 11.3.4", prefs / "Live 12.1.5"}));
    EXPECT_EQ(askedVersion, "12.1.5");
    // The last 2 MiB begin with the second byte of a character, which is dropped.
    EXPECT_EQ(text->size(), OpenProjects::liveLogTailBytes - 1);
    EXPECT_TRUE(text->starts_with("xxx"));
    EXPECT_TRUE(text->ends_with("\nEND\n"));

    std::ofstream(prefs / "Live 11.3.4/Log.txt") << "short log \xFF";
    auto small = OpenProjects::fromLiveLog(prefs.path(), std::nullopt,
                                           [&](const auto&, const auto&) { return std::optional(prefs / "Live 11.3.4"); });
    EXPECT_EQ(small, "short log \xEF\xBF\xBD");  // broken bytes become U+FFFD

    auto none = [](const auto&, const auto&) { return std::optional<fs::path>(); };
    EXPECT_EQ(OpenProjects::fromLiveLog(prefs.path(), "12.1.5", none), std::nullopt);
    EXPECT_EQ(OpenProjects::fromLiveLog(prefs / "missing", "12.1.5", chooseNewest), std::nullopt);
    auto noLog = [&](const auto&, const auto&) { return std::optional(prefs / "Live Beta"); };
    EXPECT_EQ(OpenProjects::fromLiveLog(prefs.path(), "12.1.5", noLog), std::nullopt);
}

TEST(OpenProjects, ModificationDate) {
    test::TempDir dir;
    const fs::path file = dir / "Log.txt";
    std::ofstream(file) << "x";
    struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'123, 500'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(OpenProjects::modificationDate(file),
              platform::WallTime{std::chrono::seconds{1'700'000'123} + std::chrono::milliseconds{500}});
    EXPECT_EQ(OpenProjects::modificationDate(dir / "missing"), OpenProjects::distantPast);
    EXPECT_LT(OpenProjects::distantPast, platform::WallTime{});
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(OpenProjects, LiveTitleGivesTheSetAndItsUnsavedMark) {
    using OpenProjects::LiveTitle;
    struct Case {
        const char* title;
        std::optional<LiveTitle> set;
    } cases[] = {
        {"daduvoru [daduvoru Project] - Ableton Live 12 Suite", LiveTitle{"daduvoru", false}},
        {"daduvoru* [daduvoru Project] - Ableton Live 12 Suite", LiveTitle{"daduvoru", true}},
        {"Untitled* - Ableton Live 11 Standard", LiveTitle{"Untitled", true}},
        {"Night - Drive [Night - Drive Project] - Ableton Live 12 Lite", LiveTitle{"Night - Drive", false}},
        {"Mix [v2] [Mix Project] - Ableton Live 12 Suite", LiveTitle{"Mix [v2]", false}},
        {"Settings", std::nullopt},
        {" [Project] - Ableton Live 12 Suite", std::nullopt},
        {"* - Ableton Live 12 Suite", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenProjects::liveTitle(c.title), c.set) << c.title;
}

TEST(OpenProjects, LiveLogSetsAreThoseLoadedSinceTheLastStart) {
    const std::string before = "t: info: Started: Live 12.1.0\nt: info: Loading document \"/old/Old.als\"\n";
    const std::string started = "2026-01-02T10:00:00.000000: info: Started: Live 12.1.5\n";
    auto loading = [](const std::string& path) { return "t: info: Loading document \"" + path + "\"\n"; };
    struct Case {
        const char* what;
        std::string log;
        std::vector<fs::path> sets;
    } cases[] = {
        {"no start line", loading("/a/A.als"), {}},
        {"only after the last start", before + started + loading("/a/A.als"), {"/a/A.als"}},
        {"in order, a set loaded again counts where it was last",
         started + loading("/a/A.als") + loading("/b/B.als") + loading("/a/A.als"),
         {"/b/B.als", "/a/A.als"}},
        {"a quote inside the name", started + loading("/a/He said \"go\".als"), {"/a/He said \"go\".als"}},
        {"relative or empty paths and a missing quote are passed over",
         started + loading("A.als") + loading("") + "t: info: Loading document \"/c/C.als\n" + loading("/d/D.als"),
         {"/d/D.als"}},
        {"a start with nothing loaded", started, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenProjects::liveLogSets(c.log), c.sets) << c.what;
}

TEST(OpenProjects, FindLiveSetFileTakesTheLatestLoadedThatExists) {
    const std::vector<fs::path> sets{"/old/Night.als", "/x/Day.als", "/new/Night.als", "/y/Night.alc"};
    auto only = [](std::vector<fs::path> present) {
        return [present](const fs::path& path) { return std::ranges::find(present, path) != present.end(); };
    };
    struct Case {
        const char* what;
        std::string name;
        std::vector<fs::path> present;
        std::optional<fs::path> file;
    } cases[] = {
        {"the latest", "Night", {"/old/Night.als", "/new/Night.als"}, fs::path("/new/Night.als")},
        {"the latest is gone", "Night", {"/old/Night.als"}, fs::path("/old/Night.als")},
        {"none on disk", "Night", {}, std::nullopt},
        {"not a set file", "Night", {"/y/Night.alc"}, std::nullopt},
        {"another name", "Dawn", {"/x/Day.als"}, std::nullopt},
        {"names compare whole", "Nigh", {"/new/Night.als"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenProjects::findLiveSetFile(c.name, sets, only(c.present)), c.file) << c.what;
}

// Live's windows as the accessibility tree shows them, and its log in the
// home's preferences folder.
TEST(OpenProjects, LiveProjectsComeFromTheWindowTitlesWithTheirFilesFromTheLog) {
    auto ax = std::make_shared<platform::MemoryAXSystem>();
    ax->setTrusted(true);
    platform::setAccessibility(ax);
    auto workspace = std::make_shared<platform::MemoryWorkspace>();
    platform::setWorkspace(workspace);
    auto live = app(77, "com.ableton.live");
    live.version = "12.1.5";
    workspace->add(live);

    test::TempDir sets;
    const fs::path night = sets / "Night Project/Night.als";
    fs::create_directories(night.parent_path());
    std::ofstream(night) << "set";
    const fs::path prefs = Places::inHome("Library/Preferences/Ableton/Live 12.1.5");
    fs::create_directories(prefs);
    std::ofstream(prefs / "Log.txt") << "t: info: Started: Live 12.1.5\nt: info: Loading document \"" +
                                            night.string() + "\"\nt: info: Loading document \"" +
                                            (sets / "Gone.als").string() + "\"\n";

    auto application = ax->addApplication(77);
    std::vector<platform::AXElement> windows;
    for (const char* title : {"Settings", "Gone* [Gone Project] - Ableton Live 12 Suite",
                              "Night [Night Project] - Ableton Live 12 Suite",
                              "Night [Night Project] - Ableton Live 12 Suite"}) {
        auto window = application->addChild(platform::MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", title);
        windows.push_back(window->element());
    }
    application->set("AXWindows", windows);
    application->set("AXMainWindow", windows[2]);

    const std::vector<OpenProject> expected{{DAWKind::ableton, "Gone", std::nullopt, true, false},
                                            {DAWKind::ableton, "Night", night, false, true}};
    EXPECT_EQ(OpenProjects::liveProjects(77), expected);
    EXPECT_EQ(OpenProjects::current(false), expected);
    EXPECT_EQ(OpenProjects::liveProjects(78), std::vector<OpenProject>{});

    workspace->remove(77);
    EXPECT_EQ(OpenProjects::current(false), std::vector<OpenProject>{});
    platform::resetWorkspace();
    platform::resetAccessibility();
}

}  // namespace
}  // namespace tavrel
