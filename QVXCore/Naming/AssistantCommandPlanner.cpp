#include "QVXCore/Naming/AssistantCommandPlanner.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tavrel::OrviPlanner {

namespace {

constexpr const char* appText =
    "Tavrel, a Mac app for music producers working in Logic Pro and Ableton Live. It acts only through its own "
    "buttons.";
constexpr const char* buttonQuestion =
    "Does `producer_command` ask for `button` to be pressed \u2014 is doing what `button` does part of what the "
    "producer wants now?";
constexpr const char* yesText = "The command asks for exactly this, or it is plainly one of the things asked for.";
constexpr const char* noText = "The command does not ask for this; a related button does it, or it is not wanted.";
constexpr const char* outOfScopeQuestion =
    "Does `producer_command` ask for something none of Tavrel's buttons do \u2014 mixing, plug-in settings, MIDI "
    "edits, routing, or a question rather than a task?";
constexpr const char* scanId = "scan";

// The probability of a yes/no answer under a key; any other kind of answer,
// or a value that is no probability, counts as none.
std::optional<double> probabilityUnder(const Kestrix::Reply& reply, const std::string& key) {
    auto it = reply.answers.find(key);
    if (it == reply.answers.end()) return std::nullopt;
    const auto* noul = it->second.noulValue();
    if (!noul || !std::isfinite(noul->probability) || noul->probability < 0 || noul->probability > 1)
        return std::nullopt;
    return noul->probability;
}

// Buttons by id (ids compared under canonical equivalence) and their places.
class ButtonIndex {
public:
    explicit ButtonIndex(const std::vector<Button>& buttons) : buttons_(buttons) {
        for (std::size_t i = 0; i < buttons.size(); ++i) positions_.try_emplace(Text::nfc(buttons[i].id), i);
    }
    const Button* find(const std::string& id) const {
        auto it = positions_.find(Text::nfc(id));
        return it == positions_.end() ? nullptr : &buttons_[it->second];
    }
    std::size_t position(const std::string& id) const {
        auto it = positions_.find(Text::nfc(id));
        return it == positions_.end() ? buttons_.size() : it->second;
    }

private:
    const std::vector<Button>& buttons_;
    std::map<std::string, std::size_t> positions_;
};

void removeId(std::vector<Decision>& decisions, const std::string& id) {
    std::erase_if(decisions, [&](const Decision& d) { return Text::canonicallyEqual(d.id, id); });
}

}  // namespace

std::string_view rawValue(Decision::Kind kind) {
    switch (kind) {
    case Decision::Kind::press: return "press";
    case Decision::Kind::ask: return "ask";
    case Decision::Kind::added: return "added";
    }
    return "ask";
}

std::vector<Decision> Plan::presses() const {
    std::vector<Decision> out;
    for (const auto& d : decisions)
        if (d.kind == Decision::Kind::press || d.kind == Decision::Kind::added) out.push_back(d);
    return out;
}

std::vector<Decision> Plan::asks() const {
    std::vector<Decision> out;
    for (const auto& d : decisions)
        if (d.kind == Decision::Kind::ask) out.push_back(d);
    return out;
}

bool Plan::sure() const { return asks().empty() && !presses().empty(); }

Asked ask(const std::string& command, const std::vector<Button>& buttons, const Json::Value& session) {
    Asked asked;
    asked.state = {{"app", appText}, {"session", session}, {"producer_command", command}};
    for (const auto& button : buttons) {
        Json::Value instructions = {{"button", {{"name", button.title}, {"what_it_does", button.detail}}},
                                    {"question", buttonQuestion}};
        asked.questions.insert_or_assign("press_" + button.id,
                                         Kestrix::Question::noul(std::move(instructions), yesText, noText));
    }
    asked.questions.insert_or_assign("out_of_scope", Kestrix::Question::noul(outOfScopeQuestion));
    return asked;
}

Plan plan(const std::string& command, const Kestrix::Reply& reply, const std::vector<Button>& buttons, bool scanned) {
    const ButtonIndex index(buttons);
    const auto pressProbability = [&](const std::string& id) { return probabilityUnder(reply, "press_" + id); };
    std::vector<Decision> decisions;

    // Decide.
    for (const auto& button : buttons) {
        auto p = pressProbability(button.id);
        if (!p || *p < keepFloor) continue;
        const double floor = button.asksFirst ? asksFirstPressFloor : pressFloor;
        decisions.push_back({button.id, button.title, *p, *p >= floor ? Decision::Kind::press : Decision::Kind::ask});
    }

    // One page jump.
    const auto isNavigation = [&](const Decision& d) {
        const Button* b = index.find(d.id);
        return b && b->navigation;
    };
    if (std::all_of(decisions.begin(), decisions.end(), isNavigation)) {
        if (!decisions.empty()) {
            auto best = decisions.begin();
            for (auto it = decisions.begin(); it != decisions.end(); ++it)
                if (it->probability > best->probability) best = it;
            Decision kept = *best;
            decisions = {kept};
        }
    } else {
        auto firstJump = std::find_if(decisions.begin(), decisions.end(), isNavigation);
        if (firstJump != decisions.end()) {
            const auto keep = static_cast<std::size_t>(firstJump - decisions.begin());
            std::vector<Decision> kept;
            for (std::size_t i = 0; i < decisions.size(); ++i)
                if (i <= keep || !isNavigation(decisions[i])) kept.push_back(decisions[i]);
            decisions = std::move(kept);
        }
    }

    // Needs: only the presses left by now are examined, not those this adds.
    std::vector<Decision> presses;
    for (const auto& d : decisions)
        if (d.kind == Decision::Kind::press) presses.push_back(d);
    for (const auto& pressed : presses) {
        const Button* button = index.find(pressed.id);
        if (!button) continue;
        for (const auto& need : button->needs) {
            const Button* needed = index.find(need);
            if (!needed || !needed->enabled) continue;
            removeId(decisions, needed->id);
            decisions.push_back(
                {needed->id, needed->title, pressProbability(needed->id).value_or(0), Decision::Kind::added});
        }
    }

    // Scan first, when a decided button waits on a scan that has not run.
    const Button* scan = index.find(scanId);
    const bool blocked = std::any_of(decisions.begin(), decisions.end(), [&](const Decision& d) {
        const Button* b = index.find(d.id);
        return !Text::canonicallyEqual(d.id, scanId) && b && !b->enabled;
    });
    if (!scanned && blocked && scan) {
        removeId(decisions, scanId);
        decisions.insert(decisions.begin(),
                         Decision{scan->id, scan->title, pressProbability(scan->id).value_or(0), Decision::Kind::added});
    }

    // The buttons' own order; unknown ids last.
    std::stable_sort(decisions.begin(), decisions.end(), [&](const Decision& a, const Decision& b) {
        return index.position(a.id) < index.position(b.id);
    });

    Plan result;
    result.command = command;
    result.decisions = std::move(decisions);
    result.outOfScope = probabilityUnder(reply, "out_of_scope").value_or(0);
    result.dollars = reply.dollars();
    return result;
}

}  // namespace tavrel::OrviPlanner
