#include "Sources/HarrowdeskDiagnostics/Update/UpdateText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::app::UpdateText {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

int phaseKey(const UpdateModel::Phase& phase) {
    return std::visit(Overloaded{[](const UpdateModel::Available&) { return 1; },
                                 [](const UpdateModel::Downloading&) { return 2; },
                                 [](const UpdateModel::Verifying&) { return 3; },
                                 [](const UpdateModel::Ready&) { return 4; },
                                 [](const UpdateModel::Failed&) { return 5; }, [](const auto&) { return 0; }},
                      phase);
}

std::int64_t percent(std::int64_t done, std::int64_t total) {
    if (total < 1) return 0;
    const double value = static_cast<double>(done) / static_cast<double>(total) * 100;
    if (!(value < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    if (!(value > -9.2e18)) return 0;
    return static_cast<std::int64_t>(std::trunc(value));
}

std::string sizes(std::int64_t done, std::int64_t total) {
    return fmt::format("{:.1f} of {:.1f} MB", static_cast<double>(done) / 1e6, static_cast<double>(total) / 1e6);
}

std::optional<double> lineFraction(const UpdateModel::Phase& phase) {
    if (const auto* d = std::get_if<UpdateModel::Downloading>(&phase))
        return d->total < 1 ? 0.0 : static_cast<double>(d->done) / static_cast<double>(d->total);
    return std::nullopt;
}

double fillWidth(std::optional<double> fraction, double width) {
    if (!fraction) return width;
    if (!(*fraction > 0)) return 0;
    return width * std::min(*fraction, 1.0);
}

std::optional<std::string> rightWord(const UpdateModel::Phase& phase, bool busy, const std::string& assistant) {
    if (std::holds_alternative<UpdateModel::Ready>(phase)) return busy ? "after " + assistant : std::string(tick);
    if (std::holds_alternative<UpdateModel::Verifying>(phase)) return "checking";
    if (const auto* a = std::get_if<UpdateModel::Available>(&phase)) {
        if (a->release.installer) return "fresh install";
        if (a->release.mac) return fmt::format("{:.0f} MB", static_cast<double>(a->release.mac->size) / 1e6);
    }
    return std::nullopt;
}

std::vector<Button> buttons(const UpdateModel::Phase& phase, bool busy, const std::string& product,
                            const std::string& assistant) {
    using S = Button::Style;
    using A = Button::Action;
    if (const auto* a = std::get_if<UpdateModel::Available>(&phase))
        return {{a->release.installer ? "download" : "update", S::primary, A::download},
                {"later", S::text, A::later}};
    if (std::holds_alternative<UpdateModel::Downloading>(phase)) return {{"cancel", S::text, A::cancel}};
    if (const auto* r = std::get_if<UpdateModel::Ready>(&phase)) {
        const std::string tip = busy ? "After " + assistant + " finishes in the DAW."
                                     : product + " closes and opens again on " + r->release.version +
                                           ". Your settings stay.";
        return {{"restart now", S::primary, A::installNow, !busy, tip}, {"when I quit", S::text, A::later}};
    }
    if (const auto* f = std::get_if<UpdateModel::Failed>(&phase)) {
        std::vector<Button> out;
        if (f->release && f->release->mac) out.push_back({"try again", S::outline, A::tryAgain});
        out.push_back({"from the website", S::text, A::website});
        return out;
    }
    return {};
}

std::string dismissTooltip(const UpdateModel::Phase& phase, const std::string& product) {
    if (std::holds_alternative<UpdateModel::Ready>(phase))
        return "Later \u2014 " + product + " updates itself when you quit it.";
    return "Later \u2014 it's in Settings \u203A about whenever you want it.";
}

std::string settingsStatus(const UpdateModel::Phase& phase) {
    return std::visit(
        Overloaded{[](const UpdateModel::Idle&) { return std::string(); },
                   [](const UpdateModel::Checking&) { return std::string("checking\u2026"); },
                   [](const UpdateModel::UpToDate&) { return std::string("up to date"); },
                   [](const UpdateModel::Available& a) { return a.release.version + " is out"; },
                   [](const UpdateModel::Downloading&) { return std::string("updating\u2026"); },
                   [](const UpdateModel::Verifying&) { return std::string("updating\u2026"); },
                   [](const UpdateModel::Ready& r) { return r.release.version + " installs when you quit"; },
                   [](const UpdateModel::Failed& f) { return f.sentence; }},
        phase);
}

std::string settingsButton(const UpdateModel::Phase& phase) {
    return UpdateModel::releaseOf(phase) ? "show" : "check now";
}

}  // namespace tavrel::app::UpdateText
