#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Hub/ClipUsuals.h"
#include "QVXCore/Hub/HubServer.h"
#include "QVXCore/Update/Catalog.h"
#include "Sources/HarrowdeskDiagnostics/Products/HubModel.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Everything the products page says, as plain functions of the hub model's
// and the update model's values, so the rules are tested without widgets.
namespace tavrel::app::ProductsText {

// "+3.0 dB", "−1.0 dB" (U+2212), "0.0 dB" within ±0.05.
std::string clipDecibels(double decibels);
// Drive, ceiling, knee and bands (at least 1.5), in that order, joined by " · ".
std::string clipSettingsLine(const std::map<std::string, double>& settings);
std::string offerAnswerText(const std::string& answer);
std::string metersLine(const HubServer::Meters& meters);

// The hub line: "hub on · 12 sounds shared with dovetone", the failure, or "hub off".
std::string hubLine(const HubModel& hub);

// The installed entry of a product name and its connected instances.
const HubModel::Installed* installedEntry(const HubModel& hub, const std::string& product);
std::vector<HubServer::Client> instances(const HubModel& hub, const std::string& product);
// "v2.1 · VST3" after a card's kind word; empty without an installed entry.
std::string installedDetail(const HubModel::Installed* entry);
// "not on this mac", "open in 2 places", "not open".
std::string openStatus(const HubModel::Installed* entry, std::size_t instances);
// A Dovetone instance: "· open in logic pro", and what it last loaded.
std::string dovetoneWhere(const HubServer::Client& client);
std::string dovetoneLoaded(const HubServer::Client& client);

// A Snipwell instance: "· open in logic pro · lead vox".
std::string snipwellWhere(const HubServer::Client& client);
// "✦ offered your open hat usual — sent"; none without an offer.
std::optional<std::string> offerLine(const HubServer::Client& client);
// The meters when fresh at `now`, else none ("idle — not playing" is shown).
std::optional<std::string> freshMeters(const HubServer::Client& client, platform::WallTime now);
inline constexpr const char* idleMeters = "idle — not playing";
// One line per stored usual, ordered by role.
std::vector<std::string> usualRows(const ClipUsuals& usuals);
inline constexpr const char* usualsNote = "Offered to a new Snipwell; nothing changes until you apply.";

// What a product row reads of the update model.
struct UpdateFacts {
    bool feed = false;
    bool sampleUpdates = false;
    std::string current;
    std::string bundleID;
    UpdateModel::Phase phase = UpdateModel::Idle{};
    static UpdateFacts of(const UpdateModel& model);
};

bool isRunningApp(const Update::CatalogProduct& product, const UpdateFacts& facts);
// The running version, the installed plug-in's ("?" without one), or none.
std::optional<std::string> installedVersion(const Update::CatalogProduct& product, const UpdateFacts& facts,
                                            const std::vector<HubModel::Installed>& installed);
bool updateAvailable(const Update::CatalogProduct& product, const std::optional<std::string>& version);
// "v1.3.0 · v1.4.0 out", "1.3.0 · up to date", "not on this mac", ...
std::string statusLine(const Update::CatalogProduct& product, const UpdateFacts& facts,
                       const std::vector<HubModel::Installed>& installed);

// The controls of a product row, each present only when it is shown.
struct Actions {
    enum class Main { none, update, download };
    Main main = Main::none;
    bool mainRunsUpdate = false;     // the running application's own update flow
    std::string mainHelp;            // "Download Snipwell 2.1 installer from oskiva."
    std::optional<std::string> mainURL;  // the installer of another product
    std::optional<std::string> buy;
    std::optional<std::string> page;
    std::string pageHelp;            // "Snipwell on oskiva.com"
};
Actions actions(const Update::CatalogProduct& product, const UpdateFacts& facts,
                const std::vector<HubModel::Installed>& installed);
inline constexpr const char* buyHelp = "Opens checkout in your browser.";

// Addresses from the catalogue are opened only when they are web pages.
bool isWebAddress(const std::string& url);

// The running application's "update": ask when nothing is known, download
// what is offered, and show the card.
void runUpdateFlow(UpdateModel& model);

// The catalogue list's hairlines start where the rows' text starts.
inline constexpr double rowPadding = 14, pictureWidth = 74, pictureHeight = 46, rowSpacing = 16;
inline constexpr double hairlineIndent = rowPadding + pictureWidth + rowSpacing;  // 104

// Where a product's picture may be: the installed resources' "Products",
// then the source tree's copy.
std::vector<std::filesystem::path> pictureCandidates(const std::string& slug,
                                                     const std::optional<std::filesystem::path>& resources,
                                                     const std::filesystem::path& sourceTree);

}  // namespace tavrel::app::ProductsText
