#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/System/Clock.h"
#include "QVXCore/Hub/ClipUsuals.h"
#include "QVXCore/Hub/HubServer.h"

namespace tavrel {

// Watches the connected Snipwell instances once a tick and decides which
// fresh one is offered its role's usual and which settled settings become
// the new usual. It only decides; the hub model carries the actions out.
// A plain value.
struct ClipCoach {
    struct Remember {
        std::string role;
        ClipUsuals::Usual usual;
        bool operator==(const Remember&) const = default;
    };
    struct Offer {
        std::string client;  // the client's id
        std::string role;
        std::map<std::string, double> params;
        bool operator==(const Offer&) const = default;
    };
    using Action = std::variant<Remember, Offer>;

    struct Watch {
        std::map<std::string, double> state;
        platform::WallTime since{};
        bool playedSince = false;
        std::optional<std::map<std::string, double>> remembered;
        bool operator==(const Watch&) const = default;
    };

    explicit ClipCoach(double settle) : settle(settle) {}

    // The actions of one tick, in the order they arose.
    std::vector<Action> step(const std::vector<HubServer::Client>& clients, const ClipUsuals& usuals,
                             platform::WallTime now);

    double settle;  // seconds
    std::map<std::string, Watch> watches;  // by instance
    std::set<std::string> offered;         // instances, never pruned
};

}  // namespace tavrel
