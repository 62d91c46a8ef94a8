#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DAWAnswerer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

namespace tavrel {
namespace {

using platform::AXError;
using platform::MemoryAXNode;
using platform::MemoryAXSystem;

// --- The rules ----------------------------------------------------------------

struct RuleCase {
    std::string label;
    std::string title;
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    bool openedHere;
    std::optional<DAWQuestion::Answer> expected;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.label; }

class DAWQuestionRules : public testing::TestWithParam<RuleCase> {};

TEST_P(DAWQuestionRules, answersOnlyWhatChangesNothing) {
    const auto& c = GetParam();
    EXPECT_EQ(DAWQuestion::answer(c.title, c.texts, c.buttons, c.openedHere), c.expected);
}

const std::string declines = "declines the change it proposes";
const std::string carriesOn = "carries on without changing anything";
const std::string closedUnsaved = "opened by this export and changed by nothing but it: closed without saving";

INSTANTIATE_TEST_SUITE_P(
    Cases, DAWQuestionRules,
    testing::Values(
        RuleCase{"save, opened here", "", {"Do you want to save the changes?"}, {"Don\u2019t Save", "Cancel", "Save"},
                 true, DAWQuestion::Answer{"Don\u2019t Save", closedUnsaved}},
        RuleCase{"save, the user's project", "", {"Do you want to save the changes?"},
                 {"Don\u2019t Save", "Cancel", "Save"}, false, std::nullopt},
        RuleCase{"missing files", "", {"3 audio files are missing."}, {"Skip All", "Skip", "Find\u2026"}, false,
                 DAWQuestion::Answer{"Skip All", "what is missing is left out; nothing is relinked or changed"}},
        RuleCase{"plug-in", "", {"The plug-in “Verb” could not be loaded."}, {"OK"}, false,
                 DAWQuestion::Answer{"OK", "the session opens without them; nothing in it is removed"}},
        RuleCase{"hardware", "", {"The audio hardware was not found."}, {"OK", "Cancel"}, false,
                 DAWQuestion::Answer{"Cancel", declines}},
        RuleCase{"update", "", {"An update is available."}, {"Update Now", "Not Now"}, false,
                 DAWQuestion::Answer{"Not Now", declines}},
        RuleCase{"tempo applied to regions", "", {"Apply the new tempo to all regions?"}, {"Yes", "No"}, false,
                 DAWQuestion::Answer{"No", declines}},
        RuleCase{"yes is never pressed unasked", "", {"Do you want to continue with this?"}, {"Yes"}, false,
                 std::nullopt},
        RuleCase{"revert", "", {"Revert the arrangement?"}, {"Yes", "Cancel"}, false,
                 DAWQuestion::Answer{"Cancel", declines}},
        RuleCase{"neutral notice", "", {"The project was made in a newer version."}, {"OK"}, false,
                 DAWQuestion::Answer{"OK", carriesOn}},
        RuleCase{"progress with an ellipsis", "", {"Writing files\u2026"}, {"Cancel\u2026"}, true, std::nullopt},
        RuleCase{"no words", "", {"  "}, {"OK"}, true, std::nullopt},
        RuleCase{"detailed report", "", {"Write a detailed report?"}, {"Yes", "No"}, false,
                 DAWQuestion::Answer{"No", "no report written; the session opens as it is"}}));

TEST(DAWQuestionSafeButtons, refusesChangesAndAcceptsDontSaveOnlyWhenOpenedHere) {
    for (const auto* title : {"Save As\u2026", "Move to Trash", "Keep and Remove", "Replace", "Apply"})
        EXPECT_FALSE(DAWQuestion::isSafeButton(title, true)) << title;
    for (const auto* title : {"Skip", "Not Now", "OK"}) EXPECT_TRUE(DAWQuestion::isSafeButton(title, false)) << title;
    EXPECT_TRUE(DAWQuestion::isSafeButton("Don\u2019t Save", true));
    EXPECT_FALSE(DAWQuestion::isSafeButton("Don\u2019t Save", false));
    EXPECT_TRUE(DAWQuestion::isNotice({"The project was converted."}, {"OK"}));
    EXPECT_FALSE(DAWQuestion::isNotice({"Could not save."}, {"OK"}));
}

TEST(DAWQuestionBusy, progressWindowsAreLeftAlone) {
    using DAWQuestionReader::looksBusy;
    EXPECT_TRUE(looksBusy("Bounce", {"42 %"}, {"Stop"}));
    EXPECT_TRUE(looksBusy("", {"Kick.wav", "Snare.aif"}, {"Cancel"}));
    EXPECT_FALSE(looksBusy("Export", {"Kick.wav", "Snare.aif"}, {"Cancel"}));
    EXPECT_FALSE(looksBusy("", {"Kick.wav", "notes.txt"}, {"Cancel"}));
    EXPECT_FALSE(looksBusy("", {"Save changes?"}, {"Cancel", "Save"}));
}

TEST(DAWQuestionBusy, proToolsVersionTitlesAreIgnored) {
    EXPECT_TRUE(DAWAnswerer::isProToolsVersionTitle("Pro Tools Ultimate 2024.10.1"));
    EXPECT_TRUE(DAWAnswerer::isProToolsVersionTitle("Pro Tools 2023.12"));
    EXPECT_FALSE(DAWAnswerer::isProToolsVersionTitle("Pro Tools"));
    EXPECT_FALSE(DAWAnswerer::isProToolsVersionTitle("Pro Tools 12.5"));
}

// --- The answerer on windows ---------------------------------------------------

class DAWAnswererTest : public testing::Test {
protected:
    DAWAnswererTest() {
        platform::setAccessibility(ax);
        app = ax->addApplication(77);
    }
    ~DAWAnswererTest() override { platform::resetAccessibility(); }

    MemoryAXNode::Ptr addQuestion(std::string title, std::vector<std::string> texts,
                                  std::vector<std::string> buttons, bool progress = false) {
        auto window = app->addChild(MemoryAXNode::make("AXWindow"));
        if (!title.empty()) window->set("AXTitle", title);
        for (auto& text : texts) window->addChild(MemoryAXNode::make("AXStaticText"))->set("AXValue", text);
        if (progress) window->addChild(MemoryAXNode::make("AXProgressIndicator"));
        for (auto& label : buttons) {
            auto button = window->addChild(MemoryAXNode::make("AXButton"));
            button->set("AXTitle", label);
            std::weak_ptr<MemoryAXNode> weak = window;
            button->onAction("AXPress", [this, weak, label] {
                pressed.push_back(label);
                if (auto w = weak.lock()) w->destroy();
                return AXError::success;
            });
        }
        shown.push_back(window);
        return window;
    }

    DAWAnswerer make(bool openedHere = false) {
        return DAWAnswerer(
            "Logic", openedHere,
            [this] {
                std::vector<platform::AXElement> out;
                std::erase_if(shown, [](const MemoryAXNode::Ptr& n) { return !n->parent(); });
                for (auto& node : shown) out.push_back(node->element());
                return out;
            },
            [this] { ++forward; });
    }

    bool pass(DAWAnswerer& answerer, double after = 0) {
        if (after > 0) clock->advance(platform::Seconds(after));
        return answerer.answerOnce(clock->monotonicNow());
    }

    platform::ScopedManualClock clock;
    std::shared_ptr<MemoryAXSystem> ax = std::make_shared<MemoryAXSystem>();
    MemoryAXNode::Ptr app;
    std::vector<MemoryAXNode::Ptr> shown;
    std::vector<std::string> pressed;
    int forward = 0;
};

TEST_F(DAWAnswererTest, aQuestionGoneWithinTheMomentLeavesNoTrace) {
    auto answerer = make(true);
    auto window = addQuestion("", {"Save changes to “Song”?"}, {"Don\u2019t Save", "Cancel", "Save"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_FALSE(pass(answerer, 1.0));
    window->destroy();
    EXPECT_FALSE(pass(answerer, 0.4));
    // It comes back: its time starts again.
    addQuestion("", {"Save changes to “Song”?"}, {"Don\u2019t Save", "Cancel", "Save"});
    EXPECT_FALSE(pass(answerer, 0.2));
    EXPECT_FALSE(pass(answerer, 1.0));
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(answerer.takeLines().empty());
    EXPECT_TRUE(pass(answerer, 0.5));
    EXPECT_EQ(pressed, std::vector<std::string>{"Don\u2019t Save"});
}

TEST_F(DAWAnswererTest, twoQuestionsTakeTwoPassesEachWithItsLine) {
    auto answerer = make();
    addQuestion("Missing Files", {"2 audio files are missing."}, {"Skip All", "Skip", "Find\u2026"});
    addQuestion("", {"Some plug-ins\ncould not load."}, {"OK"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_TRUE(pass(answerer, 1.5));
    EXPECT_TRUE(pass(answerer, 0.5));
    EXPECT_FALSE(pass(answerer, 0.5));
    EXPECT_EQ(pressed, (std::vector<std::string>{"Skip All", "OK"}));
    EXPECT_EQ(answerer.takeLines(),
              (std::vector<std::string>{
                  "Logic asked \"Missing Files — 2 audio files are missing.\" — answered \"Skip All\": what is "
                  "missing is left out; nothing is relinked or changed.",
                  "Logic asked \"Some plug-ins could not load.\" — answered \"OK\": the session opens without "
                  "them; nothing in it is removed."}));
    EXPECT_TRUE(answerer.takeLines().empty());
}

TEST_F(DAWAnswererTest, questionsWithoutWordsReadAsNoWordsOrByTheirButtons) {
    auto answerer = make();
    // A line break is not blank to the rules, but folds to nothing in sentences.
    addQuestion("", {"\t", " \n"}, {"OK"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_TRUE(pass(answerer, 1.5));
    EXPECT_EQ(answerer.takeLines(), std::vector<std::string>{"Logic asked \"(no words)\" \u2014 answered \"OK\": "
                                                             "carries on without changing anything."});
    addQuestion("", {" \n"}, {"Maybe", "Perhaps"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_FALSE(pass(answerer, 3));
    EXPECT_EQ(answerer.stuckQuestion(), "a question with the buttons Maybe, Perhaps");
}

TEST_F(DAWAnswererTest, aStuckQuestionBringsTheDAWForwardOnceAndGivesUpAfterAMinute) {
    auto answerer = make(false);
    auto window = addQuestion("", {"Save changes to “Song”?"}, {"Don\u2019t Save", "Cancel", "Save"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_FALSE(pass(answerer, 2.9));
    EXPECT_FALSE(answerer.stuckQuestion());
    EXPECT_FALSE(pass(answerer, 0.1));
    EXPECT_EQ(answerer.stuckQuestion(), "Save changes to “Song”?");
    EXPECT_EQ(forward, 1);
    EXPECT_FALSE(pass(answerer, 30));
    EXPECT_EQ(forward, 1);
    EXPECT_FALSE(answerer.stuckText());
    clock->advance(platform::Seconds(30));
    EXPECT_EQ(answerer.stuckText(), "Logic is asking \"Save changes to “Song”?\" and no answer to it is safe to "
                                    "choose for you");
    EXPECT_TRUE(pressed.empty());

    // Gone: the episode ends; the next unanswerable question is shown again.
    window->destroy();
    EXPECT_FALSE(pass(answerer, 0.5));
    EXPECT_FALSE(answerer.stuckText());
    addQuestion("", {"Keep the take?"}, {"Maybe"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_FALSE(pass(answerer, 3));
    EXPECT_EQ(forward, 2);
}

TEST_F(DAWAnswererTest, busyAndDocumentWindowsAreNeverQuestions) {
    auto answerer = make(true);
    addQuestion("Bounce", {"Bouncing “Song”"}, {"Don\u2019t Save"}, true);
    addQuestion("Mix: Song", {"Save?"}, {"Don\u2019t Save"});
    addQuestion("", {"Save?"}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    EXPECT_FALSE(pass(answerer));
    EXPECT_FALSE(pass(answerer, 10));
    EXPECT_TRUE(pressed.empty());
    EXPECT_FALSE(answerer.stuckQuestion());
}

TEST_F(DAWAnswererTest, twoCallersOfStartShareOneWatcherThatStepsOnlyWhenLetGo) {
    std::mutex m;
    std::condition_variable cv;
    int rests = 0;
    bool go = false;
    auto answerer = make(true);
    answerer.setPause([&](double) {
        std::unique_lock lock(m);
        ++rests;
        cv.notify_all();
        cv.wait(lock, [&] { return go; });
        go = false;
    });
    const int before = DAWAnswerer::threadsStarted();
    const auto moment = clock->monotonicNow();
    answerer.start([&] {
        answerer.start([&] {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return rests >= 1; });
        });
    });
    EXPECT_EQ(DAWAnswerer::threadsStarted() - before, 1);
    // The sleeping watcher never moved the manual clock.
    EXPECT_EQ(clock->monotonicNow(), moment);
    {
        std::lock_guard lock(m);
        go = true;
    }
    cv.notify_all();
    // With nobody inside, the thread ends at its next look.
    for (int i = 0; i < 2000 && answerer.watcherRunning(); ++i) std::this_thread::yield();
    for (int i = 0; i < 200 && answerer.watcherRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(answerer.watcherRunning());
}

TEST(DAWAnswererProcesses, findsCommandLinesByPatternButNotItsOwn) {
    const auto root = std::filesystem::temp_directory_path() / "answerer-proc";
    std::filesystem::remove_all(root);
    auto add = [&](std::string name, std::string_view cmdline) {
        std::filesystem::create_directories(root / name);
        std::ofstream(root / name / "cmdline", std::ios::binary) << cmdline;
    };
    add("12", std::string("/Applications/Logic Pro.app/Contents/MacOS/Logic Pro\0-psn\0", 58));
    add("13", std::string("/usr/bin/other\0", 15));
    add("self", std::string("Logic Pro", 9));
    add(std::to_string(::getpid()), std::string("Logic Pro\0", 10));
    add("99999999999", std::string("Logic Pro\0", 10));
    EXPECT_EQ(DAWAnswerer::processIDs("Logic Pro.app/Contents/MacOS/Logic Pro", root), std::vector<int32_t>{12});
    EXPECT_TRUE(DAWAnswerer::processIDs("([", root).empty());
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tavrel
