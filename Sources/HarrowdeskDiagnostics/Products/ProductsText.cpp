#include "Sources/HarrowdeskDiagnostics/Products/ProductsText.h"

#include "QVXCore/Support/Text.h"
#include "QVXCore/Update/AppVersion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::app::ProductsText {

namespace {

constexpr const char* minus = "\u2212";
constexpr const char* dot = " \u00B7 ";

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string underscoresToSpaces(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string clipDecibels(double decibels) {
    const char* sign = decibels > 0.05 ? "+" : decibels < -0.05 ? minus : "";
    return fmt::format("{}{:.1f} dB", sign, std::fabs(decibels));
}

std::string clipSettingsLine(const std::map<std::string, double>& settings) {
    std::vector<std::string> parts;
    if (auto it = settings.find("drive"); it != settings.end()) parts.push_back("drive " + clipDecibels(it->second));
    if (auto it = settings.find("ceiling"); it != settings.end())
        parts.push_back("ceiling " + clipDecibels(it->second));
    if (auto it = settings.find("knee"); it != settings.end()) parts.push_back(fmt::format("knee {:.0f} %", it->second));
    // Written from the rounded double, so a value past any integer type still reads.
    if (auto it = settings.find("bands"); it != settings.end() && it->second >= 1.5)
        parts.push_back(fmt::format("{:.0f} bands", std::round(it->second)));
    return joined(parts, dot);
}

std::string offerAnswerText(const std::string& answer) {
    if (answer == "shown") return "showing in the plug-in";
    if (answer == "declined") return "not now";
    return answer;  // "applied", "undone" and anything new read as sent
}

std::string metersLine(const HubServer::Meters& meters) {
    std::vector<std::string> parts;
    parts.push_back(meters.cutDb < 0.05 ? std::string("not cutting") : fmt::format("cutting {:.1f} dB", meters.cutDb));
    if (!meters.blame.empty()) {
        std::vector<std::string> culprits;
        for (std::size_t i = 0; i < meters.blame.size() && i < 3; ++i)
            culprits.push_back(fmt::format("{} {:.0f} %", meters.blame[i].track, meters.blame[i].share * 100));
        parts.push_back("from " + joined(culprits, ", "));
    }
    if (meters.louderLU)
        parts.push_back(fmt::format("{}{:.1f} LU louder", *meters.louderLU >= 0 ? "+" : minus, std::fabs(*meters.louderLU)));
    if (meters.outDbTP)
        parts.push_back(fmt::format("{}{:.2f} dBTP out", *meters.outDbTP < 0 ? minus : "", std::fabs(*meters.outDbTP)));
    return joined(parts, dot);
}

std::string hubLine(const HubModel& hub) {
    if (hub.isRunning) return fmt::format("hub on{}{} sounds shared with dovetone", dot, hub.shared);
    return hub.failure.value_or("hub off");
}

const HubModel::Installed* installedEntry(const HubModel& hub, const std::string& product) {
    for (const auto& entry : hub.installed)
        if (entry.name == product) return &entry;
    return nullptr;
}

std::vector<HubServer::Client> instances(const HubModel& hub, const std::string& product) {
    std::vector<HubServer::Client> out;
    for (const auto& client : hub.clients)
        if (client.product == product) out.push_back(client);
    return out;
}

std::string installedDetail(const HubModel::Installed* entry) {
    if (!entry) return {};
    std::vector<std::string> parts;
    if (entry->version) parts.push_back("v" + *entry->version);
    for (const auto& format : entry->formats) parts.push_back(format);
    return joined(parts, dot);
}

std::string openStatus(const HubModel::Installed* entry, std::size_t count) {
    if (!entry) return "not on this mac";
    if (count == 0) return "not open";
    return fmt::format("open in {} place{}", count, count == 1 ? "" : "s");
}

std::string dovetoneWhere(const HubServer::Client& client) {
    return "\u00B7 open in " + (client.host ? tavrel::Text::lowercased(*client.host) : std::string("a daw"));
}

std::string dovetoneLoaded(const HubServer::Client& client) {
    if (!client.lastLoaded) return "nothing sent from tavrel yet";
    return (client.lastLoaded->ok ? "last loaded " : "could not load ") + lastComponent(client.lastLoaded->path);
}

std::string snipwellWhere(const HubServer::Client& client) {
    std::string text = dovetoneWhere(client);
    if (client.track) text += dot + tavrel::Text::lowercased(*client.track);
    return text;
}

std::optional<std::string> offerLine(const HubServer::Client& client) {
    if (!client.offerRole) return std::nullopt;
    return "\u2726 offered your " + underscoresToSpaces(*client.offerRole) + " usual \u2014 " +
           (client.offerAnswer ? offerAnswerText(*client.offerAnswer) : std::string("sent"));
}

std::optional<std::string> freshMeters(const HubServer::Client& client, platform::WallTime now) {
    if (!client.meters || !client.meters->isFresh(now)) return std::nullopt;
    return metersLine(*client.meters);
}

std::vector<std::string> usualRows(const ClipUsuals& usuals) {
    std::vector<std::string> rows;  // byRole is ordered by its key
    for (const auto& [role, usual] : usuals.byRole)
        rows.push_back("\u00B7 " + underscoresToSpaces(role) + " \u2014 " + clipSettingsLine(usual.params) +
                       dot + "learned on " + tavrel::Text::lowercased(usual.track));
    return rows;
}

UpdateFacts UpdateFacts::of(const UpdateModel& model) {
    return {model.environment().feed.has_value(), model.sampleUpdates(), model.environment().current,
            model.environment().bundleID, model.phase()};
}

bool isRunningApp(const Update::CatalogProduct& product, const UpdateFacts& facts) {
    return product.kind == Update::CatalogProduct::Kind::app && product.bundleId && *product.bundleId == facts.bundleID;
}

std::optional<std::string> installedVersion(const Update::CatalogProduct& product, const UpdateFacts& facts,
                                            const std::vector<HubModel::Installed>& installed) {
    if (isRunningApp(product, facts)) return facts.current;
    if (!product.pluginName) return std::nullopt;
    for (const auto& entry : installed)
        if (entry.name == *product.pluginName) return entry.version.value_or("?");
    return std::nullopt;
}

bool updateAvailable(const Update::CatalogProduct& product, const std::optional<std::string>& version) {
    if (!product.release || !version) return false;
    const auto offered = Update::AppVersion::parse(product.release->version);
    const auto have = Update::AppVersion::parse(*version);
    return offered && have && *have < *offered;
}

std::string statusLine(const Update::CatalogProduct& product, const UpdateFacts& facts,
                       const std::vector<HubModel::Installed>& installed) {
    const auto version = installedVersion(product, facts, installed);
    if (isRunningApp(product, facts)) {
        if (!facts.feed && !facts.sampleUpdates) return facts.current + dot + "development build";
        if (std::holds_alternative<UpdateModel::Downloading>(facts.phase) ||
            std::holds_alternative<UpdateModel::Verifying>(facts.phase))
            return "updating\u2026";
        if (const auto* ready = std::get_if<UpdateModel::Ready>(&facts.phase))
            return ready->release.version + " ready to install";
        if (updateAvailable(product, version))
            return "v" + facts.current + dot + "v" + product.release->version + " out";
        return facts.current + dot + "up to date";
    }
    if (version) {
        if (updateAvailable(product, version)) return "v" + *version + dot + "v" + product.release->version + " out";
        return "v" + *version + " on this mac";
    }
    return product.release ? "not on this mac" : "coming soon";
}

bool isWebAddress(const std::string& url) {
    const auto parts = Update::parseURL(url);
    return parts && parts->scheme && (*parts->scheme == "https" || *parts->scheme == "http") && parts->host &&
           !parts->host->empty();
}

Actions actions(const Update::CatalogProduct& product, const UpdateFacts& facts,
                const std::vector<HubModel::Installed>& installed) {
    Actions out;
    const bool running = isRunningApp(product, facts);
    const auto version = installedVersion(product, facts, installed);
    if (running) {
        if ((facts.feed || facts.sampleUpdates) &&
            (updateAvailable(product, version) || UpdateModel::releaseOf(facts.phase))) {
            out.main = Actions::Main::update;
            out.mainRunsUpdate = true;
        }
    } else if (product.release && product.release->mac) {
        if (!version) out.main = Actions::Main::download;
        else if (updateAvailable(product, version)) out.main = Actions::Main::update;
        if (out.main != Actions::Main::none) {
            out.mainHelp = "Download " + product.name + " " + product.release->version + " installer from oskiva.";
            out.mainURL = product.release->mac->url;
        }
    }
    if (product.buy && !running) out.buy = product.buy;
    if (product.page) {
        out.page = product.page;
        out.pageHelp = product.name + " on " + Update::updateHosts().webDomain;
    }
    return out;
}

void runUpdateFlow(UpdateModel& model) {
    if (!UpdateModel::releaseOf(model.phase())) {
        model.check(true, [&model] {
            if (std::holds_alternative<UpdateModel::Available>(model.phase())) model.download();
            model.showCard();
        });
        return;
    }
    if (std::holds_alternative<UpdateModel::Available>(model.phase())) model.download();
    model.showCard();
}

std::vector<std::filesystem::path> pictureCandidates(const std::string& slug,
                                                     const std::optional<std::filesystem::path>& resources,
                                                     const std::filesystem::path& sourceTree) {
    // The slug comes from the feed: it names a file, never a way out of the folder.
    if (slug.empty() || slug.find('/') != std::string::npos || slug.find('\0') != std::string::npos ||
        slug.front() == '.')
        return {};
    std::vector<std::filesystem::path> out;
    if (resources) out.push_back(*resources / "Products" / (slug + ".png"));
    out.push_back((sourceTree / "Resources" / "Products" / (slug + ".png")).lexically_normal());
    return out;
}

}  // namespace tavrel::app::ProductsText
