// Setting key and scale on one tuner whose window shows its Controls view:
// the scale before the key, each read back, and put back when it reads wrong.

#include "QVXCore/Strips/LogicTuners.h"

#include "QVXCore/Logic/Verify.h"

namespace tavrel::LogicTuners {

namespace {

using Outcome = Tuners::Outcome;

Outcome failed(std::string sentence) { return {Outcome::Failed{std::move(sentence)}}; }

Chooser exactly(std::string text) {
    return [text = std::move(text)](const std::vector<std::string>& texts) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return i;
        return std::nullopt;
    };
}

// The scale control's name and what it showed before this call changed it.
struct ScaleChange {
    std::string name;
    std::string before;
};

struct Context {
    const AXElement& window;
    SliderMaps* maps;
    std::string_view pluginName;
    const Log& log;

    std::expected<std::string, ChoiceFailure> set(const PluginControls::Parameter& control,
                                                  const Chooser& chooser) const {
        return setControl(control.name, control.kind, control.element, window, maps, pluginName, chooser, log);
    }
    // Back to the text it showed; not checked.
    void putBack(const PluginControls::Parameter& control, const std::string& text) const {
        (void)set(control, exactly(text));
    }
};

std::string putScaleBack(const std::optional<ScaleChange>& change, const Context& context) {
    if (!change) return {};
    const auto control = controlNamed(PluginControls::read(context.window), change->name);
    if (!control) return {};
    if (PluginControls::shown(*control) != change->before) context.putBack(*control, change->before);
    return ", and its scale was put back";
}

}  // namespace

std::optional<PluginControls::Parameter> controlNamed(const std::vector<PluginControls::Parameter>& controls,
                                                      std::string_view name) {
    for (const auto& control : controls)
        if (control.name == name) return control;
    return std::nullopt;
}

Tuners::Outcome setTuner(const Tuners::Parameters& parameters, const std::vector<PluginControls::Parameter>& controls,
                         const Tuners::Setting& current, const Tuners::Key& key, const AXElement& window,
                         SliderMaps* maps, std::string_view pluginName, const Log& log) {
    const Context context{window, maps, pluginName, log};
    const auto* apart = std::get_if<Tuners::Parameters::Apart>(&parameters.layout);
    const auto* together = std::get_if<Tuners::Parameters::Together>(&parameters.layout);
    const auto inRange = [&](std::size_t index) { return index < controls.size(); };
    if ((together && !inRange(together->position)) || (apart && !inRange(apart->key)) ||
        (apart && apart->scale && !inRange(*apart->scale)))
        return failed("Its controls could not be read.");

    std::optional<Tuners::Scale> targetScale;
    if (!apart || apart->scale) targetScale = key.minor ? Tuners::Scale::minor() : Tuners::Scale::major();
    const Tuners::Setting target{key.tonic, targetScale};

    if (current.tonic && *current.tonic == key.tonic && current.scale == targetScale) return {Outcome::Unchanged{current}};

    if (together) {
        const auto& control = controls[together->position];
        const auto shown = context.set(control, [key](const std::vector<std::string>& texts) {
            return Tuners::combinedChoice(key, texts);
        });
        if (!shown) return failed(control.name + " " + shown.error().description());
        const auto named = Tuners::settingNamed(*shown);
        if (!named || !(named->tonic == target.tonic && named->scale == target.scale)) {
            context.putBack(control, control.shown);
            return failed(control.name + " reads " + *shown + " after it was set, so it was put back.");
        }
    } else {
        std::optional<ScaleChange> scaleChange;
        if (apart->scale) {
            const auto& control = controls[*apart->scale];
            const auto scale = Tuners::scaleNamed(control.shown);
            const bool matches = scale && ((scale->kind() == Tuners::Scale::Case::major && !key.minor) ||
                                           (scale->kind() == Tuners::Scale::Case::minor && key.minor));
            if (!matches) {
                scaleChange = ScaleChange{control.name, control.shown};
                const auto shown = context.set(control, [minor = key.minor](const std::vector<std::string>& texts) {
                    return Tuners::scaleChoice(minor, texts);
                });
                if (!shown) return failed(control.name + " " + shown.error().description());
                if (Tuners::scaleNamed(*shown) != targetScale) {
                    context.putBack(control, control.shown);
                    return failed(control.name + " reads " + *shown + " after it was set, so it was put back.");
                }
            }
        }
        const std::string keyName = controls[apart->key].name;
        const auto keyControl = controlNamed(PluginControls::read(window), keyName);
        if (!keyControl)
            return failed(keyName + " was not found after its scale was set" + putScaleBack(scaleChange, context) + ".");
        if (Tuners::tonicNamed(keyControl->shown) != key.tonic) {
            const bool flats = Tuners::usesFlats(key.tonic, key.minor);
            const auto shown = context.set(*keyControl, [key, flats](const std::vector<std::string>& texts) {
                return Tuners::keyChoice(key.tonic, texts, flats);
            });
            if (!shown)
                return failed(keyName + " " + shown.error().description() + putScaleBack(scaleChange, context) + ".");
            if (Tuners::tonicNamed(*shown) != key.tonic) {
                if (const auto again = controlNamed(PluginControls::read(window), keyName))
                    context.putBack(*again, keyControl->shown);
                return failed(keyName + " reads " + *shown + " after it was set, so it was put back" +
                              putScaleBack(scaleChange, context) + ".");
            }
        }
    }

    if (!Verify::isOn()) return {Outcome::Set{current, target}};
    const auto again = PluginControls::read(window);
    std::vector<std::string> values;
    for (const auto& control : again) values.push_back(PluginControls::shown(control));
    const auto reading = again.size() == controls.size() ? parameters.setting(values) : std::nullopt;
    if (!reading) return failed("It could not be read again after setting.");
    if (*reading == target) return {Outcome::Set{current, *reading}};
    return failed("It reads " + reading->name() + " after setting, not " + target.name() + ".");
}

}  // namespace tavrel::LogicTuners
