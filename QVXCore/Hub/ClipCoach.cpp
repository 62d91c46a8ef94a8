#include "QVXCore/Hub/ClipCoach.h"

namespace tavrel {

std::vector<ClipCoach::Action> ClipCoach::step(const std::vector<HubServer::Client>& clients,
                                               const ClipUsuals& usuals, platform::WallTime now) {
    std::set<std::string> present;
    for (const auto& client : clients) present.insert(client.instance);
    std::erase_if(watches, [&](const auto& entry) { return !present.contains(entry.first); });

    std::vector<Action> actions;
    for (const auto& client : clients) {
        if (client.product != "Snipwell" || client.state.empty()) continue;
        const auto trackRole = ClipUsuals::role(client.track);
        if (!trackRole) continue;
        const std::string role(trackRole->rawValue());
        const auto current = ClipUsuals::usualParams(client.state);
        const bool atDefaults = ClipUsuals::isDefault(client.state);
        const auto usual = usuals.byRole.find(role);
        const bool hasUsual = usual != usuals.byRole.end();

        if (atDefaults && !offered.contains(client.instance) && hasUsual) {
            offered.insert(client.instance);
            actions.push_back(Offer{client.id, role, usual->second.params});
        }

        auto found = watches.find(client.instance);
        Watch watch = found != watches.end() ? found->second : Watch{current, now, false, std::nullopt};
        if (watch.state != current) {
            watch.state = current;
            watch.since = now;
            watch.playedSince = false;
        }
        if (client.meters && client.meters->isFresh(now) && client.meters->at >= watch.since) watch.playedSince = true;

        if (!atDefaults && watch.playedSince &&
            std::chrono::duration_cast<platform::Seconds>(now - watch.since).count() >= settle &&
            (!watch.remembered || *watch.remembered != current) && (!hasUsual || usual->second.params != current)) {
            watch.remembered = current;
            actions.push_back(Remember{role, ClipUsuals::Usual{current, *client.track, now}});
        }
        watches[client.instance] = std::move(watch);
    }
    return actions;
}

}  // namespace tavrel
