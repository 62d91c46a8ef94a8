#include "Sources/HarrowdeskDiagnostics/Onboarding/Onboarding.h"

#include "QVXCore/Support/Settings.h"

namespace tavrel::app {

std::string Onboarding::title(Use use, Edition edition) {
    const bool bare = edition == Edition::Case::proTools;
    switch (use) {
    case Use::prep: return bare ? "prep" : "prep stems";
    case Use::export_: return bare ? "export" : "auto export";
    case Use::session: return bare ? "session" : "tidy sessions";
    case Use::sounds: return bare ? "sounds" : "find sounds";
    case Use::listen: return "listen";
    }
    return {};
}

AppScreen Onboarding::page(Use use) {
    switch (use) {
    case Use::prep: return AppScreen::prep;
    case Use::export_: return AppScreen::export_;
    case Use::session: return AppScreen::session;
    case Use::sounds: return AppScreen::sounds;
    case Use::listen: return AppScreen::listen;
    }
    return AppScreen::session;
}

Onboarding& Onboarding::shared() {
    static Onboarding tour;
    return tour;
}

Onboarding::Onboarding() { pending_ = SettingsStore::shared().get<bool>(pendingKey).value_or(false); }

void Onboarding::changed() {
    for (const auto& observer : observers_) observer();
}

void Onboarding::setTopic(std::optional<Use> topic) {
    topic_ = topic;
    changed();
}

void Onboarding::setStep(int step) {
    step_ = step;
    changed();
}

void Onboarding::setTourPending(bool on) {
    pending_ = on;
    (void)setSettingValue(pendingKey, on);
    changed();
}

void Onboarding::restartTour() {
    if (Edition::current() == Edition::Case::proTools) {
        if (startLessons_) startLessons_();
        return;
    }
    topic_.reset();
    moreOnly_ = false;
    step_ = 0;
    setTourPending(true);
}

void Onboarding::resetForTests() {
    topic_.reset();
    step_ = 0;
    moreOnly_ = false;
    startLessons_ = nullptr;
    observers_.clear();
    pending_ = SettingsStore::shared().get<bool>(pendingKey).value_or(false);
}

}  // namespace tavrel::app
