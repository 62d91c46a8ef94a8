#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackCommands.h"

#include <QAction>
#include <QMenu>

#include <array>
#include <cctype>

namespace tavrel::app {

namespace {

// Topic words are plain ASCII lower case.
std::string capitalisedWords(std::string words) {
    bool start = true;
    for (char& c : words) {
        if (start && std::islower(static_cast<unsigned char>(c))) c = static_cast<char>(std::toupper(c));
        start = c == ' ';
    }
    return words;
}

constexpr std::array<Onboarding::Use, 4> menuTopics{Onboarding::Use::prep, Onboarding::Use::export_,
                                                    Onboarding::Use::session, Onboarding::Use::sounds};

}  // namespace

std::string FeedbackCommands::tourTitle(Edition edition) {
    const std::string product = edition.productName();
    return edition == Edition::Case::proTools ? "Learn " + product : product + " Tour";
}

std::string FeedbackCommands::moreAboutTitle(Onboarding::Use use, Edition edition) {
    return "More About " + capitalisedWords(Onboarding::title(use, edition));
}

std::vector<FeedbackCommands::Item> FeedbackCommands::items(Edition edition) {
    std::vector<Item> items{{Item::Kind::tour, tourTitle(edition), std::nullopt}};
    if (edition != Edition::Case::proTools)
        for (const auto use : menuTopics)
            if (edition.shows(Onboarding::page(use)))
                items.push_back({Item::Kind::moreAbout, moreAboutTitle(use, edition), use});
    items.push_back({Item::Kind::divider, {}, std::nullopt});
    items.push_back({Item::Kind::sendFeedback, "Send Feedback\u2026", std::nullopt});
    return items;
}

void FeedbackCommands::choose(const Item& item, const std::function<void()>& openWindow) {
    auto& tour = Onboarding::shared();
    switch (item.kind) {
    case Item::Kind::tour: tour.restartTour(); break;
    case Item::Kind::moreAbout:
        tour.setTopic(item.topic);
        tour.setMoreOnly(true);
        tour.setStep(6);
        tour.setTourPending(true);
        break;
    case Item::Kind::divider: break;
    case Item::Kind::sendFeedback:
        if (openWindow) openWindow();
        break;
    }
}

FeedbackCommands::FeedbackCommands(QMenu& help, std::function<void()> openWindow, QObject* parent)
    : QObject(parent), openWindow_(std::move(openWindow)) {
    help.clear();
    for (const auto& item : items(Edition::current())) {
        if (item.kind == Item::Kind::divider) {
            help.addSeparator();
            continue;
        }
        auto* action = help.addAction(QString::fromStdString(item.title));
        // Qt would otherwise move an item it takes for "About" elsewhere.
        action->setMenuRole(QAction::NoRole);
        connect(action, &QAction::triggered, this, [this, item] { choose(item, openWindow_); });
    }
}

}  // namespace tavrel::app
