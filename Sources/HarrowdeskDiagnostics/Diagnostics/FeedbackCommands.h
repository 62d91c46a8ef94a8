#pragma once

#include "Sources/HarrowdeskDiagnostics/Onboarding/Onboarding.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace tavrel::app {

// The Help menu: the tour, one "More About" item a topic the edition shows
// (none in the pro-tools edition), a divider and "Send Feedback…". It
// replaces whatever the menu held; no item has a key equivalent.
class FeedbackCommands final : public QObject {
    Q_OBJECT
public:
    struct Item {
        enum class Kind { tour, moreAbout, divider, sendFeedback };
        Kind kind;
        std::string title;  // empty for the divider
        std::optional<Onboarding::Use> topic;
        bool operator==(const Item&) const = default;
    };

    // The items of an edition's menu, in order.
    static std::vector<Item> items(Edition edition);
    // "Learn Brisolt" in the pro-tools edition, "<product> Tour" elsewhere.
    static std::string tourTitle(Edition edition);
    // "More About " and the topic's words, each word capitalised.
    static std::string moreAboutTitle(Onboarding::Use use, Edition edition);

    // What choosing an item does; `openWindow` opens or raises the feedback
    // window.
    static void choose(const Item& item, const std::function<void()>& openWindow);

    // Fills `help` with the current edition's items.
    FeedbackCommands(QMenu& help, std::function<void()> openWindow, QObject* parent = nullptr);

private:
    std::function<void()> openWindow_;
};

}  // namespace tavrel::app
