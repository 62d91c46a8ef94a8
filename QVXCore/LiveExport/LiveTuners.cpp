#include "QVXCore/LiveExport/LiveTuners.h"

#include <fmt/format.h>

#include <functional>

#include "Platform/System/Clock.h"
#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::LiveTuners {

using Bridge = AbletonBridge;
using Failure = AbletonBridge::Failure;
using Tuners::Outcome;
using Tuners::Scale;
using Tuners::Setting;

namespace {

bool hasLetter(std::string_view text) {
    static const Text::Regex letter("\\p{L}");
    return letter.search(text).has_value();
}

Outcome failed(std::string sentence) { return Outcome{Outcome::Failed{std::move(sentence)}}; }

const Bridge::Device* deviceAt(const std::vector<Bridge::Device>& devices, const std::vector<std::int64_t>& path) {
    for (const auto& device : devices)
        if (device.path == path) return &device;
    return nullptr;
}

// A sweep that moved the parameter for good: nothing it found can be trusted
// to describe where the tuner now stands.
struct MovedAway {
    std::string parameter;
};

// Why a set stopped: the bridge failed, or a sweep moved a parameter away.
using Stop = std::variant<Failure, MovedAway>;

template <class T>
std::expected<T, Stop> orStop(Bridge::Result<T> result) {
    if (!result) return std::unexpected(Stop{result.error()});
    return std::move(*result);
}

std::string movedAwaySentence(const std::string& parameter, bool keyPutBack) {
    return parameter + " did not go back to where it was after Live stepped it through its values, so " +
           (keyPutBack ? "its key was put back" : "nothing was set") + " \u2014 check it in Live.";
}

}  // namespace

std::optional<std::vector<Bridge::Choice>> Choices::find(const std::string& key) const {
    std::lock_guard guard(lock_);
    const auto found = known_.find(key);
    if (found == known_.end()) return std::nullopt;
    return found->second;
}

void Choices::store(const std::string& key, std::vector<Bridge::Choice> choices) {
    std::lock_guard guard(lock_);
    known_[key] = std::move(choices);
}

std::string shownText(std::string_view text, std::string_view display) {
    if (hasLetter(text)) return std::string(text);
    if (!hasLetter(display)) return std::string(text.empty() ? display : text);
    return std::string(display);
}

std::optional<std::string> scriptProblem(const Bridge& bridge) {
    const auto version = bridge.scriptVersion();
    if (version && *version > 9) return std::nullopt;
    return fmt::format("Live is running an older Tavrel script (version {}). Quit Live and open it again \u2014 "
                       "it then loads the new one.",
                       version.value_or(0));
}

Bridge::Result<std::vector<Found>> find(Bridge& bridge) {
    const auto tracks = bridge.tracks();
    if (!tracks) return std::unexpected(tracks.error());
    std::vector<Found> found;
    for (const auto& track : *tracks) {
        const auto devices = bridge.allDevices(track.index, true);
        if (!devices) return std::unexpected(devices.error());
        for (const auto& device : *devices)
            if (auto tuner = recognise(device, track.index, track.name)) found.push_back(std::move(*tuner));
    }
    return found;
}

std::optional<Found> recognise(const Bridge::Device& device, std::int64_t track, const std::string& trackName) {
    const Tuners::Kind* kind = Tuners::kindForPlugin(device.name);
    if (!kind) kind = Tuners::kindForPlugin(device.displayName);
    if (!kind) kind = Tuners::kindForPlugin(device.className);
    if (!kind) return std::nullopt;

    Found found;
    found.track = track;
    found.trackName = trackName;
    found.path = device.path;
    found.device = device.name;
    found.kind = kind->title;
    if (kind->cannotSet) {
        found.problem = kind->cannotSet;
        return found;
    }

    std::vector<std::string> names, shown;
    for (const auto& parameter : device.parameters) {
        names.push_back(parameter.name);
        shown.push_back(shownText(parameter.text, parameter.display));
    }
    if (kind->follows && kind->isFollowing(names, shown)) {
        const auto& [control, what] = *kind->follows;
        found.problem = "It follows " + what + " (" + control + " is on) \u2014 set " + what + ", or turn " + control +
                        " off.";
        found.follows = what;
        return found;
    }
    const auto parameters = kind->parameters(names, shown);
    if (!parameters) {
        found.problem = fmt::format("Its key and scale are not among the {} parameters Live shows for it.",
                                    device.parameters.size());
        return found;
    }

    std::vector<std::size_t> looked;
    if (const auto* together = std::get_if<Tuners::Parameters::Together>(&parameters->layout)) {
        found.keyParameter = names[together->position];
        found.together = true;
        looked.push_back(together->position);
    } else {
        const auto& apart = std::get<Tuners::Parameters::Apart>(parameters->layout);
        found.keyParameter = names[apart.key];
        looked.push_back(apart.key);
        if (apart.scale) {
            found.scaleParameter = names[*apart.scale];
            looked.push_back(*apart.scale);
        }
    }
    found.setting = parameters->setting(shown);
    for (const std::size_t position : looked) {
        const auto& parameter = device.parameters[position];
        if (parameter.automated) {
            found.problem = "Its " + parameter.name + " is automated in Live \u2014 left as it is.";
            break;
        }
        if (!parameter.enabled) {
            found.problem = "Its " + parameter.name + " is on a macro in Live \u2014 left as it is.";
            break;
        }
    }
    return found;
}

Bridge::Result<Offered> choices(const std::string& parameter, Bridge& bridge, const Found& found, Choices* cache) {
    auto listed = bridge.parameterValues(found.track, found.trackName, found.path, found.device, parameter);
    if (!listed) return std::unexpected(listed.error());
    if (std::ranges::any_of(*listed, [](const Bridge::Choice& c) { return hasLetter(c.text); }))
        return Offered{std::move(*listed), false};

    const std::string key = found.kind + "|" + found.device + "|" + parameter;
    if (cache)
        if (auto known = cache->find(key)) return Offered{std::move(*known), false};
    auto sweep = bridge.parameterSweep(found.track, found.trackName, found.path, found.device, parameter, sweepSamples,
                                       sweepSettle);
    if (!sweep) return std::unexpected(sweep.error());
    if (!sweep->back) return Offered{std::move(sweep->runs), true};
    if (cache) cache->store(key, sweep->runs);
    return Offered{std::move(sweep->runs), false};
}

Bridge::Result<Changed> setParameter(const std::string& parameter, double value, Bridge& bridge, const Found& found) {
    const auto change = bridge.setDeviceParameter(found.track, found.trackName, found.path, found.device, parameter,
                                                  value);
    if (!change) return std::unexpected(change.error());
    platform::clock().sleep(platform::Seconds{readBackPause});
    const auto devices = bridge.allDevices(found.track, true);
    if (!devices) return std::unexpected(devices.error());
    Changed changed{change->before.value, shownText(change->now.text, change->now.display)};
    if (const auto* device = deviceAt(*devices, found.path))
        for (const auto& entry : device->parameters)
            if (entry.name == parameter) {
                changed.shown = shownText(entry.text, entry.display);
                break;
            }
    return changed;
}

namespace {

std::vector<std::string> textsOf(const std::vector<Bridge::Choice>& choices) {
    std::vector<std::string> texts;
    for (const auto& choice : choices) texts.push_back(choice.text);
    return texts;
}

// Puts a parameter back; what Live says to that is of no further use.
void putBack(const std::string& parameter, double value, Bridge& bridge, const Found& found) {
    (void)setParameter(parameter, value, bridge, found);
}

std::expected<Outcome, Stop> setting(const Found& found, const Tuners::Key& wanted, Bridge& bridge, Choices* cache) {
    const std::string& keyParameter = *found.keyParameter;
    const std::optional<Scale> wantedScale =
        found.together || found.scaleParameter ? std::optional(wanted.minor ? Scale::minor() : Scale::major())
                                               : std::nullopt;
    const auto keyOffered = orStop(choices(keyParameter, bridge, found, cache));
    if (!keyOffered) return std::unexpected(keyOffered.error());
    if (keyOffered->movedAway) return std::unexpected(Stop{MovedAway{keyParameter}});
    const auto& keyChoices = keyOffered->choices;
    const auto keyTexts = textsOf(keyChoices);

    if (!found.together) {
        const auto picked = Tuners::keyChoice(wanted.tonic, keyTexts, Tuners::usesFlats(wanted.tonic, wanted.minor));
        if (!picked)
            return failed(fmt::format("{} has no {} among {} choices.", keyParameter,
                                      MusicAnalysis::noteNames[static_cast<std::size_t>(((wanted.tonic % 12) + 12) % 12)],
                                      keyChoices.size()));
        const auto& choice = keyChoices[*picked];
        const auto key = orStop(setParameter(keyParameter, choice.value, bridge, found));
        if (!key) return std::unexpected(key.error());
        if (Tuners::tonicNamed(key->shown) != wanted.tonic) {
            putBack(keyParameter, key->before, bridge, found);
            return failed(keyParameter + " reads " + key->shown + " after it was set to " + choice.text +
                          ", so it was put back.");
        }
        if (found.scaleParameter) {
            const std::string& scaleParameter = *found.scaleParameter;
            const auto scaleOffered = orStop(choices(scaleParameter, bridge, found, cache));
            if (!scaleOffered) return std::unexpected(scaleOffered.error());
            if (scaleOffered->movedAway) {
                putBack(keyParameter, key->before, bridge, found);
                return failed(movedAwaySentence(scaleParameter, true));
            }
            const auto& scaleChoices = scaleOffered->choices;
            const auto scalePicked = Tuners::scaleChoice(wanted.minor, textsOf(scaleChoices));
            if (!scalePicked) {
                putBack(keyParameter, key->before, bridge, found);
                return failed(scaleParameter + " has no plain " + (wanted.minor ? "minor" : "major") +
                              ", so its key was put back.");
            }
            const auto scale = orStop(setParameter(scaleParameter, scaleChoices[*scalePicked].value, bridge, found));
            if (!scale) return std::unexpected(scale.error());
            if (Tuners::scaleNamed(scale->shown) != wantedScale) {
                putBack(scaleParameter, scale->before, bridge, found);
                putBack(keyParameter, key->before, bridge, found);
                return failed(scaleParameter + " reads " + scale->shown + " after it was set, so both were put back.");
            }
        }
    } else {
        const auto picked = Tuners::combinedChoice(wanted, keyTexts);
        if (!picked) return failed(fmt::format("{} has no {} among {} choices.", keyParameter, wanted.name(), keyChoices.size()));
        const auto& choice = keyChoices[*picked];
        const auto key = orStop(setParameter(keyParameter, choice.value, bridge, found));
        if (!key) return std::unexpected(key.error());
        const auto shown = Tuners::settingNamed(key->shown);
        if (!shown || shown->tonic != wanted.tonic || shown->scale != wantedScale) {
            putBack(keyParameter, key->before, bridge, found);
            return failed(keyParameter + " reads " + key->shown + " after it was set to " + choice.text +
                          ", so it was put back.");
        }
    }

    const auto devices = orStop(bridge.allDevices(found.track, true));
    if (!devices) return std::unexpected(devices.error());
    const auto* device = deviceAt(*devices, found.path);
    const auto again = device ? recognise(*device, found.track, found.trackName) : std::nullopt;
    if (!again || !again->setting) return failed("It could not be read again after setting.");
    const Setting now = *again->setting;
    if (now.tonic == wanted.tonic && now.scale == wantedScale)
        return Outcome{Outcome::Set{*found.setting, now}};
    return failed("It reads " + now.name() + " after setting, not " + Setting{wanted.tonic, wantedScale}.name() + ".");
}

}  // namespace

Outcome set(const Found& found, const Tuners::Key& wanted, Bridge& bridge, Choices* cache) {
    if (found.problem) return failed(*found.problem);
    if (!found.setting || !found.keyParameter) return failed("Its key could not be read.");
    const std::optional<Scale> wantedScale =
        found.together || found.scaleParameter ? std::optional(wanted.minor ? Scale::minor() : Scale::major())
                                               : std::nullopt;
    if (found.setting->tonic == wanted.tonic && found.setting->scale == wantedScale)
        return Outcome{Outcome::Unchanged{*found.setting}};

    std::expected<Outcome, Stop> outcome = std::unexpected(Stop{Failure::malformed()});
    try {
        outcome = setting(found, wanted, bridge, cache);
    } catch (const Bridge::EncodingError&) {
        // Names JSON cannot carry never reached Live.
    }
    if (outcome) return *outcome;
    if (const auto* moved = std::get_if<MovedAway>(&outcome.error()))
        return failed(movedAwaySentence(moved->parameter, false));
    const auto& failure = std::get<Failure>(outcome.error());
    if (failure.kind == Failure::Case::live) return failed(failure.text);
    return failed("Live did not answer (" + failure.description() + ").");
}

}  // namespace tavrel::LiveTuners

std::size_t std::hash<tavrel::LiveTuners::Found>::operator()(const tavrel::LiveTuners::Found& found) const noexcept {
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const std::hash<std::string> text;
    mix(std::hash<std::int64_t>()(found.track));
    mix(text(found.trackName));
    for (const auto step : found.path) mix(std::hash<std::int64_t>()(step));
    mix(text(found.device));
    mix(text(found.kind));
    mix(found.keyParameter ? text(*found.keyParameter) + 1 : 0);
    mix(found.scaleParameter ? text(*found.scaleParameter) + 1 : 0);
    mix(found.together ? 1 : 0);
    mix(found.setting ? std::hash<tavrel::Tuners::Setting>()(*found.setting) + 1 : 0);
    mix(found.problem ? text(*found.problem) + 1 : 0);
    mix(found.follows ? text(*found.follows) + 1 : 0);
    return seed;
}
