// One tuner slot of Logic's mixer: its channel brought on screen, its window
// opened and switched to the Controls view, key and scale read or set, then
// the view put back and the window closed as they were found.

#include "QVXCore/Strips/LogicTuners.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Plugins/PluginParameterNames.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrel::LogicTuners {

namespace {

using Outcome = Tuners::Outcome;

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }
platform::MonoTime now() { return platform::clock().monotonicNow(); }

bool contains(const std::vector<AXElement>& elements, const AXElement& element) {
    return std::ranges::find(elements, element) != elements.end();
}

std::optional<AXElement> firstNew(const std::vector<AXElement>& now, const std::vector<AXElement>& before) {
    for (const auto& window : now)
        if (!contains(before, window)) return window;
    return std::nullopt;
}

std::optional<AXElement> openButton(const AXElement& slot) {
    for (const auto& child : AXSafe::children(slot))
        if (AXSafe::string(child, "AXDescription") == LogicMixer::openDescription) return child;
    return std::nullopt;
}

std::vector<std::string> menuTitles(const AXElement& menu) {
    std::vector<std::string> titles;
    for (const auto& item : ChannelStripPresets::allMenuItems(menu, viewMenuBudget))
        if (auto title = AXSafe::string(item, "AXTitle")) titles.push_back(std::move(*title));
    return titles;
}

std::string joined(const std::vector<std::string>& texts, std::string_view by) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += by;
        out += texts[i];
    }
    return out;
}

std::optional<std::string> viewTitle(const AXElement& window) {
    const auto button = PluginControls::viewButton(window);
    if (!button) return std::nullopt;
    return AXSafe::string(*button, "AXTitle");
}

// "c", "d♭", "f♯": the target's note as the set line writes it.
std::string noteText(int tonic, bool flats) {
    static constexpr std::array<std::string_view, 12> sharps{"C", "C#", "D", "D#", "E", "F",
                                                             "F#", "G", "G#", "A", "A#", "B"};
    static constexpr std::array<std::string_view, 12> flatNames{"C", "Db", "D", "Eb", "E", "F",
                                                                "Gb", "G", "Ab", "A", "Bb", "B"};
    const auto index = static_cast<std::size_t>(((tonic % 12) + 12) % 12);
    return MusicAnalysis::prettyAccidentals(Text::lowercased(flats ? flatNames[index] : sharps[index]));
}

const char* kindWord(PluginControls::Kind kind) {
    switch (kind) {
    case PluginControls::Kind::slider: return "slider";
    case PluginControls::Kind::menu: return "menu";
    case PluginControls::Kind::toggle: return "toggle";
    }
    return "?";
}

void say(const Log& log, const std::string& line) {
    if (log) log(line);
}

// A window that opened but is no plug-in window (it has no View pop-up) is
// closed again, so the failed slot leaves nothing behind.
void closeStrayWindows(const AXElement& application, const std::vector<AXElement>& before) {
    for (const auto& window : AXSafe::windows(application))
        if (!contains(before, window)) PluginWindows::pressControl(window);
}

}  // namespace

std::optional<AXElement> bringChannelOnScreen(int64_t channel, std::string_view channelName, const AXElement& mixer) {
    const auto inPlace = [&]() -> std::pair<std::optional<AXElement>, std::optional<double>> {
        const auto strip = LogicMixer::strip(mixer, channel, channelName);
        if (!strip) return {std::nullopt, std::nullopt};
        const auto stripFrame = AXSafe::frame(*strip);
        const auto mixerFrame = AXSafe::frame(mixer);
        if (!stripFrame || !mixerFrame) return {std::nullopt, std::nullopt};
        const auto names = LogicMixer::slotNames(*strip);
        const bool loaded = std::ranges::find(names, LogicMixer::notLoadedName) == names.end();
        if (stripFrame->minX() >= mixerFrame->minX() - 1 && stripFrame->maxX() <= mixerFrame->maxX() + 1 && loaded)
            return {strip, std::nullopt};
        double amount = mixerFrame->minX() > stripFrame->minX()
                            ? mixerFrame->minX() - stripFrame->minX() + bringOnScreenMargin
                            : -(stripFrame->maxX() - mixerFrame->maxX() + bringOnScreenMargin);
        amount = std::clamp(amount, -static_cast<double>(LogicMixer::largestScroll),
                            static_cast<double>(LogicMixer::largestScroll));
        return {std::nullopt, amount};
    };
    for (int attempt = 0; attempt < bringOnScreenAttempts; ++attempt) {
        const auto [strip, amount] = inPlace();
        if (strip) return strip;
        if (!amount) return std::nullopt;
        LogicMixer::scroll(static_cast<int32_t>(std::lround(*amount)), mixer);
        pause(bringOnScreenPauseSeconds);
    }
    return inPlace().first;
}

std::vector<AXElement> pluginWindows(const AXElement& application) {
    std::vector<AXElement> out;
    for (const auto& window : AXSafe::windows(application))
        if (PluginControls::viewButton(window)) out.push_back(window);
    return out;
}

std::pair<std::optional<AXElement>, bool> openWindow(const AXElement& slot, int32_t pid) {
    const auto button = openButton(slot);
    if (!button) return {std::nullopt, false};
    const auto application = AXSafe::application(pid);
    const auto before = pluginWindows(application);
    const auto allBefore = AXSafe::windows(application);
    button->performAction("AXPress");
    for (int k = 0; k < windowPolls; ++k) {
        pause(windowPollSeconds);
        if (auto window = firstNew(pluginWindows(application), before)) return {window, false};
    }
    const auto after = pluginWindows(application);
    if (after.size() < before.size()) {
        // The press closed a window the user had open: open it again.
        button->performAction("AXPress");
        for (int k = 0; k < reopenPolls; ++k) {
            pause(reopenPollSeconds);
            if (auto window = firstNew(pluginWindows(application), after)) return {window, true};
        }
        return {std::nullopt, false};
    }
    closeStrayWindows(application, allBefore);
    return {std::nullopt, false};
}

std::optional<std::string> fullName(const AXElement& window, std::string_view shown) {
    const std::string wanted = PluginParameterNames::normalised(shown);
    if (wanted.empty()) return std::nullopt;
    std::vector<AXElement> texts;
    std::vector<std::pair<AXElement, int>> stack{{window, 0}};
    int visited = 0;
    while (!stack.empty() && visited < textBudget) {
        auto [element, depth] = std::move(stack.back());
        stack.pop_back();
        ++visited;
        if (AXSafe::string(element, "AXRole") == "AXStaticText") texts.push_back(element);
        if (depth >= textDepth) continue;
        auto children = AXSafe::children(element);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    for (const auto& text : texts)
        for (const char* attribute : {"AXTitle", "AXValue", "AXDescription"})
            if (const auto value = AXSafe::string(text, attribute)) {
                const std::string plain = PluginParameterNames::normalised(*value);
                if (plain.starts_with(wanted) && plain.size() > wanted.size()) return *value;
            }
    return std::nullopt;
}

bool viewIsShown(const AXElement& window, std::string_view view) {
    const auto title = viewTitle(window);
    if (title == view) return true;
    if (view == controlsView) return false;
    return PluginControls::viewButton(window) && title && *title != controlsView;
}

std::optional<std::string> chooseView(std::string_view view, const AXElement& window) {
    const auto button = PluginControls::viewButton(window);
    if (button && AXSafe::string(*button, "AXTitle") == view) return std::nullopt;
    if (!button) return "no view switch";
    const auto menu = PluginControls::openMenu(*button, window);
    if (!menu) return "its menu did not open";
    const auto titles = menuTitles(*menu);
    std::optional<AXElement> item;
    const auto named = ChannelStripPresets::menuItemsTitled(*menu, {std::string(view)});
    if (!named.empty()) item = named.front();
    if (!item && view != controlsView)
        for (const auto& candidate : ChannelStripPresets::allMenuItems(*menu, viewMenuBudget)) {
            const auto title = AXSafe::string(candidate, "AXTitle");
            if (title && *title != controlsView && !title->ends_with("%")) {
                item = candidate;
                break;
            }
        }
    if (!item) {
        ChannelStripPresets::closeMenu(*menu);
        return fmt::format("no {} in its menu ({})", view, joined(titles, ", "));
    }
    AXSafe::perform(*item, "AXPress", 0.5f);
    for (int k = 0; k < viewPolls; ++k) {
        const auto title = viewTitle(window);
        if (title == view || (view != controlsView && title && *title != controlsView)) break;
        pause(viewPollSeconds);
    }
    if (viewIsShown(window, view)) return std::nullopt;
    return fmt::format("it reads {} after choosing {} (menu: {})", viewTitle(window).value_or("nothing"), view,
                       joined(titles, ", "));
}

void putViewBack(const std::optional<std::string>& viewBefore, const AXElement& window, const Log& log) {
    if (!viewBefore || *viewBefore == controlsView) return;
    const auto start = now();
    const auto failure = chooseView(*viewBefore, window);
    Stopwatch::record("tuners: view put back", start);
    say(log, "  view put back to " + *viewBefore + ": " + (failure ? "NO \u2014 " + *failure : std::string("yes")));
}

void closeWindow(bool wasOpen, const AXElement& window, int32_t pid, const Log& log) {
    if (wasOpen) return;
    const auto start = now();
    PluginWindows::pressControl(window);
    Stopwatch::record("tuners: close its window", start);
    const bool stillOpen = contains(AXSafe::windows(AXSafe::application(pid)), window);
    say(log, std::string("  closed: ") + (stillOpen ? "NO, still open" : "yes"));
}

Found handleSlot(const Slot& slot, const AXElement& mixer, const std::optional<Tuners::Key>& key, int32_t pid,
                 SliderMaps& maps, const Log& log) {
    Found found{slot, {Outcome::Failed{"?"}}, std::nullopt, std::nullopt};
    const auto fail = [&found](std::string sentence) {
        found.outcome = {Outcome::Failed{std::move(sentence)}};
        return found;
    };

    const auto* kind = Tuners::kindForPlugin(slot.shown);
    if (!kind) {
        found.outcome = {Outcome::NotATuner{"not a tuner's name"}};
        return found;
    }
    if (kind->cannotSet) return fail(*kind->cannotSet);

    const auto strip = bringChannelOnScreen(slot.channel, slot.channelName, mixer);
    if (!strip) return fail("Its channel could not be brought on screen in the mixer.");
    const auto slots = LogicMixer::slotGroups(*strip);
    if (slot.insert < 0 || slot.insert >= static_cast<int64_t>(slots.size()) ||
        AXSafe::string(slots[static_cast<std::size_t>(slot.insert)], "AXDescription") != slot.shown)
        return fail("The channel's plug-ins changed since they were read.");

    auto start = now();
    const auto [opened, wasOpen] = openWindow(slots[static_cast<std::size_t>(slot.insert)], pid);
    Stopwatch::record("tuners: open its window", start);
    if (!opened) return fail("Its window did not open.");
    const AXElement window = *opened;
    say(log, fmt::format("channel {} insert {} \"{}\": window {}{}", slot.channel + 1, slot.insert + 1, slot.shown,
                         AXSafe::string(window, "AXSubrole").value_or("?"),
                         wasOpen ? " (it was open already; left open)" : ""));

    std::optional<std::string> viewBefore;
    bool viewSwitched = false;
    const auto finish = [&](Outcome outcome) {
        found.outcome = std::move(outcome);
        if (viewSwitched) putViewBack(viewBefore, window, log);
        closeWindow(wasOpen, window, pid, log);
        return found;
    };
    const auto stopped = [] { return DriveStop::wasPressed(); };
    const Outcome escOutcome{Outcome::Failed{std::string(DriveStop::message)}};

    if (stopped()) return finish(escOutcome);
    const auto name = fullName(window, slot.shown);
    say(log, "  its name: " + name.value_or("not shown"));
    if (name && !Tuners::kindForPlugin(*name)) return finish({Outcome::NotATuner{*name}});
    const std::string pluginName = name.value_or(slot.shown);

    viewBefore = viewTitle(window);
    say(log, "  view before: " + viewBefore.value_or("no view switch"));
    if (stopped()) return finish(escOutcome);

    start = now();
    const bool shown = PluginControls::showControls(window);
    Stopwatch::record("tuners: show Controls", start);
    if (!shown) return finish({Outcome::Failed{"Its Controls view could not be shown."}});
    viewSwitched = true;

    auto controls = PluginControls::read(window);
    for (int k = 0; controls.empty() && k < controlReads && !stopped(); ++k) {
        pause(controlReadPauseSeconds);
        controls = PluginControls::read(window);
    }
    if (stopped()) return finish(escOutcome);
    if (controls.empty()) return finish({Outcome::Failed{"Its controls could not be read."}});

    std::vector<std::string> names, values, written;
    for (const auto& control : controls) {
        names.push_back(control.name);
        values.push_back(control.shown);
        if (written.size() < loggedControls)
            written.push_back(control.name + " [" + kindWord(control.kind) + "] " + control.shown);
    }
    say(log, fmt::format("  {} controls: {}", controls.size(), joined(written, " \u00B7 ")));

    if (kind->follows && kind->isFollowing(names, values)) return finish({Outcome::FollowsKey{kind->follows->what}});

    const auto parameters = kind->parameters(names, values);
    const auto reading = parameters ? parameters->setting(values) : std::nullopt;
    if (!parameters || !reading)
        return finish({Outcome::NotATuner{fmt::format("no key and scale among its {} controls", controls.size())}});
    if (const auto* together = std::get_if<Tuners::Parameters::Together>(&parameters->layout)) {
        found.keyParameter = controls[together->position].name;
    } else {
        const auto& apart = std::get<Tuners::Parameters::Apart>(parameters->layout);
        found.keyParameter = controls[apart.key].name;
        if (apart.scale) found.scaleParameter = controls[*apart.scale].name;
    }
    say(log, "  key " + *found.keyParameter + ", scale " + found.scaleParameter.value_or("-") + ": " + reading->name());

    if (!key) return finish({Outcome::Read{*reading}});
    auto outcome = setTuner(*parameters, controls, *reading, *key, window, &maps, pluginName, log);
    say(log, "  set to " + noteText(key->tonic, key->minor) + ": " + describe(outcome));
    return finish(std::move(outcome));
}

}  // namespace tavrel::LogicTuners
