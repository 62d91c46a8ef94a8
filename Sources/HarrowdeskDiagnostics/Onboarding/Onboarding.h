#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::app {

// The first-run tour's state: whether it is due, which stop it is at and,
// for a "more about" run, the one topic it explains. One shared instance on
// the main thread; only `pending` is stored.
class Onboarding {
public:
    // The tour's topics, in this order.
    enum class Use { prep, export_, session, sounds, listen };
    static constexpr std::array<Use, 5> allUses{Use::prep, Use::export_, Use::session, Use::sounds, Use::listen};

    // The topic's words: "prep stems", "auto export", "tidy sessions",
    // "find sounds", "listen"; the pro-tools edition's are the bare page
    // names.
    static std::string title(Use use, Edition edition);
    // The page a topic shows.
    static AppScreen page(Use use);

    static constexpr const char* pendingKey = "tourPending";

    static Onboarding& shared();

    bool pending() const { return pending_; }
    std::optional<Use> topic() const { return topic_; }
    int step() const { return step_; }
    bool moreOnly() const { return moreOnly_; }
    void setTopic(std::optional<Use> topic);
    void setStep(int step);
    void setMoreOnly(bool on) { moreOnly_ = on; }

    // Sets `pending` and stores it in the settings.
    void setTourPending(bool on);
    // From the start: the whole tour, or the lessons in the pro-tools edition.
    void restartTour();

    // The pro-tools edition's lessons; nothing starts them until one is set.
    void setLessonsStarter(std::function<void()> start) { startLessons_ = std::move(start); }

    // Called on the main thread after each change.
    void onChange(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

    // Tests: back to a fresh state with the stored value read again.
    void resetForTests();

private:
    Onboarding();
    void changed();

    bool pending_ = false;
    std::optional<Use> topic_;
    int step_ = 0;
    bool moreOnly_ = false;
    std::function<void()> startLessons_;
    std::vector<std::function<void()>> observers_;
};

}  // namespace tavrel::app
