#pragma once

#include "QVXCore/Naming/Kestrix.h"
#include "QVXCore/Support/Json.h"

#include <string>
#include <string_view>
#include <vector>

// The assistant's command planner: turns a typed command into a plan of the
// application's own buttons. It asks one yes/no question per button and one
// whether the command wants something no button does, then applies fixed
// rules to the answers. It never invents an action and sends nothing itself.
namespace tavrel::OrviPlanner {

struct Button {
    std::string id;  // unique within one list
    std::string title;
    std::string detail;  // what it does, in a sentence
    bool enabled = true;
    bool navigation = false;  // only moves to another page
    std::vector<std::string> needs;  // ids of buttons that run with this one
    bool asksFirst = false;
    bool operator==(const Button&) const = default;
};

struct Decision {
    enum class Kind {
        press,  // press it at once
        ask,    // offer it to the user first
        added,  // pressed because the plan needs it, not because the command named it
    };
    std::string id;
    std::string title;
    double probability = 0;
    Kind kind = Kind::ask;
    bool operator==(const Decision&) const = default;
};

std::string_view rawValue(Decision::Kind kind);

struct Plan {
    std::string command;
    std::vector<Decision> decisions;
    double outOfScope = 0;
    double dollars = 0;

    std::vector<Decision> presses() const;  // press and added, in order
    std::vector<Decision> asks() const;
    // No decision to ask about, and at least one to press.
    bool sure() const;
    bool operator==(const Plan&) const = default;
};

inline constexpr double keepFloor = 0.5;
inline constexpr double pressFloor = 0.8;
inline constexpr double asksFirstPressFloor = 0.65;

struct Asked {
    Json::Value state;
    Kestrix::Questions questions;
};

Asked ask(const std::string& command, const std::vector<Button>& buttons, const Json::Value& session);
Plan plan(const std::string& command, const Kestrix::Reply& reply, const std::vector<Button>& buttons, bool scanned);

}  // namespace tavrel::OrviPlanner
