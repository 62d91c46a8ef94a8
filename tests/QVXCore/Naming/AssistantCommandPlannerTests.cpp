#include "QVXCore/Naming/AssistantCommandPlanner.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tavrel {
namespace {

using Json::Value;
using OrviPlanner::Button;
using OrviPlanner::Decision;
using Kind = OrviPlanner::Decision::Kind;

Button button(std::string id, bool enabled = true, bool navigation = false, std::vector<std::string> needs = {},
              bool asksFirst = false) {
    return Button{id, "Title " + id, "Does " + id + ".", enabled, navigation, std::move(needs), asksFirst};
}

Kestrix::Reply answers(const std::vector<std::pair<std::string, double>>& presses, int64_t inputTokens = 0) {
    Kestrix::Reply reply;
    for (const auto& [id, p] : presses) reply.answers.emplace("press_" + id, Kestrix::Answer::noul(p));
    reply.inputTokens = inputTokens;
    return reply;
}

// (id, kind, probability) of every decision, in order.
using Step = std::tuple<std::string, Kind, double>;
std::vector<Step> steps(const OrviPlanner::Plan& plan) {
    std::vector<Step> out;
    for (const auto& d : plan.decisions) out.emplace_back(d.id, d.kind, d.probability);
    return out;
}

TEST(AssistantCommandPlannerTest, AskSendsOneYesNoQuestionPerButtonAndOneForScope) {
    const Value session = {{"tracks", 12}, {"daw", "logic"}};
    auto asked = OrviPlanner::ask("tidy and export", {button("tidy"), button("export")}, session);
    EXPECT_EQ(asked.state,
              (Value{{"app",
                      "Tavrel, a Mac app for music producers working in Logic Pro and Ableton Live. It acts only "
                      "through its own buttons."},
                     {"session", session},
                     {"producer_command", "tidy and export"}}));
    ASSERT_EQ(asked.questions.size(), 3u);
    EXPECT_EQ(Kestrix::encodeQuestion(asked.questions.at("press_tidy")),
              (Value{{"type", "noul"},
                     {"instructions",
                      {{"button", {{"name", "Title tidy"}, {"what_it_does", "Does tidy."}}},
                       {"question",
                        "Does `producer_command` ask for `button` to be pressed \u2014 is doing what `button` does "
                        "part of what the producer wants now?"}}},
                     {"criteria",
                      {{"true", "The command asks for exactly this, or it is plainly one of the things asked for."},
                       {"false",
                        "The command does not ask for this; a related button does it, or it is not wanted."}}}}));
    EXPECT_TRUE(asked.questions.contains("press_export"));
    EXPECT_EQ(Kestrix::encodeQuestion(asked.questions.at("out_of_scope")),
              (Value{{"type", "noul"},
                     {"instructions",
                      "Does `producer_command` ask for something none of Tavrel's buttons do \u2014 mixing, plug-in "
                      "settings, MIDI edits, routing, or a question rather than a task?"}}));
}

TEST(AssistantCommandPlannerTest, ProbabilityFloorsDecideTheKind) {
    const std::vector<Button> buttons = {button("plain"), button("careful", true, false, {}, true)};
    // id, probability, the decision's kind (none: no decision)
    const std::vector<std::tuple<std::string, double, std::optional<Kind>>> cases = {
        {"plain", 0.49, std::nullopt}, {"plain", 0.5, Kind::ask},       {"plain", 0.79, Kind::ask},
        {"plain", 0.8, Kind::press},   {"careful", 0.49, std::nullopt}, {"careful", 0.64, Kind::ask},
        {"careful", 0.65, Kind::press}, {"plain", 1.5, std::nullopt},   {"plain", -0.2, std::nullopt},
    };
    for (const auto& [id, p, kind] : cases) {
        auto plan = OrviPlanner::plan("c", answers({{id, p}}), buttons, true);
        if (kind) {
            EXPECT_EQ(steps(plan), (std::vector<Step>{{id, *kind, p}})) << id << " " << p;
        } else {
            EXPECT_TRUE(plan.decisions.empty()) << id << " " << p;
        }
    }
    // Another kind of answer under a button's key counts as none.
    Kestrix::Reply odd;
    odd.answers.emplace("press_plain", Kestrix::Answer::score(0.9, 0.9));
    EXPECT_TRUE(OrviPlanner::plan("c", odd, buttons, true).decisions.empty());
}

TEST(AssistantCommandPlannerTest, AtMostOnePageJump) {
    const std::vector<Button> buttons = {button("goNaming", true, true), button("goExport", true, true),
                                         button("tidy")};
    const std::vector<std::pair<std::vector<std::pair<std::string, double>>, std::vector<Step>>> cases = {
        {{{"goNaming", 0.9}, {"goExport", 0.95}}, {{"goExport", Kind::press, 0.95}}},
        {{{"goNaming", 0.9}, {"goExport", 0.9}}, {{"goNaming", Kind::press, 0.9}}},  // the earlier one on a tie
        {{{"goNaming", 0.6}, {"goExport", 0.95}, {"tidy", 0.85}},
         {{"goNaming", Kind::ask, 0.6}, {"tidy", Kind::press, 0.85}}},  // first in list, whatever its probability
        {{{"tidy", 0.3}}, {}},
    };
    for (const auto& [presses, expected] : cases)
        EXPECT_EQ(steps(OrviPlanner::plan("c", answers(presses), buttons, true)), expected);
}

TEST(AssistantCommandPlannerTest, PressedButtonsBringWhatTheyNeed) {
    const std::vector<Button> buttons = {
        button("colour"),  button("tidy", true, false, {"colour", "broken", "missing"}), button("broken", false),
        button("export", true, false, {"colour"})};
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, double>> presses;
        std::vector<Step> expected;
    };
    const std::vector<Case> cases = {
        {"needed without its own answer", {{"tidy", 0.9}}, {{"colour", Kind::added, 0}, {"tidy", Kind::press, 0.9}}},
        {"needed with a low answer", {{"tidy", 0.9}, {"colour", 0.2}},
         {{"colour", Kind::added, 0.2}, {"tidy", Kind::press, 0.9}}},
        {"needed that had its own ask", {{"tidy", 0.9}, {"colour", 0.6}},
         {{"colour", Kind::added, 0.6}, {"tidy", Kind::press, 0.9}}},
        {"needed by two presses: one decision", {{"tidy", 0.9}, {"export", 0.95}},
         {{"colour", Kind::added, 0}, {"tidy", Kind::press, 0.9}, {"export", Kind::press, 0.95}}},
        {"an ask brings nothing", {{"tidy", 0.7}}, {{"tidy", Kind::ask, 0.7}}},
    };
    for (const auto& c : cases) EXPECT_EQ(steps(OrviPlanner::plan("c", answers(c.presses), buttons, true)), c.expected) << c.name;
}

TEST(AssistantCommandPlannerTest, ScanComesFirstWhenADecidedButtonWaitsOnIt) {
    const std::vector<Button> withScan = {button("goNaming", true, true), button("scan"), button("rename", false)};
    const std::vector<Button> withoutScan = {button("goNaming", true, true), button("rename", false)};
    struct Case {
        std::string name;
        std::vector<Button> buttons;
        std::vector<std::pair<std::string, double>> presses;
        bool scanned;
        std::vector<Step> expected;
    };
    const std::vector<Case> cases = {
        {"not scanned, disabled rename", withScan, {{"rename", 0.9}, {"goNaming", 0.7}}, false,
         {{"goNaming", Kind::ask, 0.7}, {"scan", Kind::added, 0}, {"rename", Kind::press, 0.9}}},
        {"scan's own answer is kept as its probability", withScan, {{"rename", 0.9}, {"scan", 0.55}}, false,
         {{"scan", Kind::added, 0.55}, {"rename", Kind::press, 0.9}}},
        {"already scanned", withScan, {{"rename", 0.9}}, true, {{"rename", Kind::press, 0.9}}},
        {"no scan button", withoutScan, {{"rename", 0.9}}, false, {{"rename", Kind::press, 0.9}}},
        {"nothing disabled decided", withScan, {{"goNaming", 0.9}}, false, {{"goNaming", Kind::press, 0.9}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steps(OrviPlanner::plan("c", answers(c.presses), c.buttons, c.scanned)), c.expected) << c.name;
}

TEST(AssistantCommandPlannerTest, ScopeCostAndSureness) {
    const std::vector<Button> buttons = {button("scan"), button("tidy", true, false, {"scan"}), button("export")};

    auto noScope = OrviPlanner::plan("mix it", answers({}, 10'000), buttons, true);
    EXPECT_EQ(noScope.command, "mix it");
    EXPECT_EQ(noScope.outOfScope, 0);
    EXPECT_NEAR(noScope.dollars, 0.00042, 1e-15);
    EXPECT_FALSE(noScope.sure());

    auto scoped = answers({});
    scoped.answers.emplace("out_of_scope", Kestrix::Answer::noul(0.3));
    EXPECT_DOUBLE_EQ(OrviPlanner::plan("c", scoped, buttons, true).outOfScope, 0.3);

    // A plan whose only decisions are added ones is sure.
    OrviPlanner::Plan onlyAdded{"c", {{"scan", "Title scan", 0, Kind::added}}, 0, 0};
    EXPECT_TRUE(onlyAdded.sure());
    EXPECT_EQ(onlyAdded.presses().size(), 1u);

    auto pressed = OrviPlanner::plan("c", answers({{"tidy", 0.9}}), buttons, true);
    EXPECT_TRUE(pressed.sure());
    EXPECT_EQ(pressed.presses().size(), 2u);

    auto doubtful = OrviPlanner::plan("c", answers({{"tidy", 0.9}, {"export", 0.6}}), buttons, true);
    EXPECT_FALSE(doubtful.sure());
    ASSERT_EQ(doubtful.asks().size(), 1u);
    EXPECT_EQ(doubtful.asks()[0].id, "export");
}

}  // namespace
}  // namespace tavrel
