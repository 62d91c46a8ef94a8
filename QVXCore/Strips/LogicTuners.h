#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Audio/Tuners.h"
#include "QVXCore/Logic/LogicMixer.h"
#include "QVXCore/Plugins/PluginControls.h"
#include "QVXCore/Plugins/TunerPass.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// The key and scale of every pitch-correction plug-in (a tuner) in Logic's
// mixer, read and on request set from outside, the way a user would: show
// the mixer, read every channel's inserts, and for each tuner bring its
// channel on screen, open its window, switch it to Logic's generic Controls
// view, read the key and scale controls, set them and read them back, then
// put the view back and close the window. Logic is left as it was found.
// Synchronous: everything blocks its caller for Logic's polls, so it runs
// on a background thread. Nothing here throws.
namespace tavrel::LogicTuners {

using platform::AXElement;
using Log = std::function<void(const std::string&)>;
using Progress = std::function<void(int done, int total)>;
// Picks one of the texts a control offers (in its order); none when none will do.
using Chooser = std::function<std::optional<std::size_t>(const std::vector<std::string>&)>;

// --- Choosing a value on one control -----------------------------------------

// The widest slider treated as a list of values.
inline constexpr int largestSliderRange = 400;
inline constexpr int menuItemBudget = 2000;
inline constexpr int offeredInLog = 40;
inline constexpr int offeredInSentence = 14;
inline constexpr int menuValuePolls = 12;
inline constexpr double menuValuePollSeconds = 0.1;
inline constexpr int stepSliderLimit = 800;
// Further than this from the target, a slider moves by its own action.
inline constexpr int bigStepDistance = 9;

// Puts the control on the value the chooser picks from those it offers and
// gives what it shows afterwards (whether that is the value is the caller's
// check). A slider's values are learnt by walking it once and kept in
// `maps` under its key, so later slots of the same plug-in go straight there.
std::expected<std::string, ChoiceFailure> setControl(std::string_view name, PluginControls::Kind kind,
                                                     const AXElement& element, const AXElement& window,
                                                     SliderMaps* maps, std::string_view pluginName,
                                                     const Chooser& chooser, const Log& log);
// Logs what the control offers, then asks the chooser.
std::optional<std::size_t> offerChoices(const std::vector<std::string>& texts, const Chooser& chooser,
                                        std::string_view name, const Log& log);
// "<plug-in>|<control>|<min>|<max>", the range truncated to whole numbers.
std::string sliderKey(std::string_view pluginName, std::string_view controlName, double min, double max);
// The slider's position: its value less its minimum, rounded half away from zero.
std::optional<int64_t> sliderPosition(const AXElement& slider, double min);
// Moves the slider to the position, at most 800 steps.
void stepSlider(int64_t target, const AXElement& slider, double min);
// Records what the slider shows at its current position.
void noteSlider(const AXElement& slider, std::vector<SliderMaps::Run>& runs, double min);

// --- Key and scale on one tuner ------------------------------------------------

// Sets the tuner whose controls and current setting are given to the key:
// the scale control before the key control, each read back and put back
// when it reads wrong. Unchanged when it already shows the key.
Tuners::Outcome setTuner(const Tuners::Parameters& parameters, const std::vector<PluginControls::Parameter>& controls,
                         const Tuners::Setting& current, const Tuners::Key& key, const AXElement& window,
                         SliderMaps* maps, std::string_view pluginName, const Log& log);
// The first control of exactly that name.
std::optional<PluginControls::Parameter> controlNamed(const std::vector<PluginControls::Parameter>& controls,
                                                      std::string_view name);

// --- One tuner's window -----------------------------------------------------------

inline constexpr int bringOnScreenAttempts = 30;
inline constexpr double bringOnScreenMargin = 40;
inline constexpr double bringOnScreenPauseSeconds = 0.4;
inline constexpr int windowPolls = 60;
inline constexpr double windowPollSeconds = 0.05;
inline constexpr int reopenPolls = 15;
inline constexpr double reopenPollSeconds = 0.2;
inline constexpr int controlReads = 12;
inline constexpr double controlReadPauseSeconds = 0.125;
inline constexpr int viewPolls = 90;
inline constexpr double viewPollSeconds = 0.05;
inline constexpr int viewMenuBudget = 400;
inline constexpr int textDepth = 8;
inline constexpr int textBudget = 3000;
inline constexpr int loggedControls = 40;

inline constexpr std::string_view controlsView = "Controls";

// Everything one tuner slot of the mixer needs; the window is left as found.
Found handleSlot(const Slot& slot, const AXElement& mixer, const std::optional<Tuners::Key>& key, int32_t pid,
                 SliderMaps& maps, const Log& log);
// The channel's strip, scrolled fully into view with its plug-ins loaded.
std::optional<AXElement> bringChannelOnScreen(int64_t channel, std::string_view channelName, const AXElement& mixer);
// Presses the slot's open button: the window that opened, and whether the
// user had it open already (then it was closed by the press and opened again).
std::pair<std::optional<AXElement>, bool> openWindow(const AXElement& slot, int32_t pid);
// Logic's windows that hold a View pop-up.
std::vector<AXElement> pluginWindows(const AXElement& application);
// The plug-in's name as the window shows it in full, for a slot name Logic cut short.
std::optional<std::string> fullName(const AXElement& window, std::string_view shown);
// Chooses the view in the window's View pop-up; none when done, else why not.
std::optional<std::string> chooseView(std::string_view view, const AXElement& window);
bool viewIsShown(const AXElement& window, std::string_view view);
void putViewBack(const std::optional<std::string>& viewBefore, const AXElement& window, const Log& log);
void closeWindow(bool wasOpen, const AXElement& window, int32_t pid, const Log& log);

// --- The pass ---------------------------------------------------------------------

inline constexpr double bringForwardSeconds = 4.0;

// Reads, and with a key sets, every tuner in Logic's mixer. With `project`,
// Logic must show that project; a read pass may take the Auto-Tune settings
// from its saved file. With `only`, just the slots among it are visited.
// `progress` is called after each slot with the count so far and the total.
Pass setKeyAndScale(int32_t pid, const std::optional<std::filesystem::path>& project,
                    const std::optional<std::unordered_set<Slot>>& only, const std::optional<Tuners::Key>& key,
                    const Log& log, const Progress& progress);
// The tuner slots of the channels, in mixer order, kept to `only` when given.
std::vector<Slot> tunerSlots(const std::vector<LogicMixer::Channel>& channels,
                             const std::optional<std::unordered_set<Slot>>& only);
// The setting every Auto-Tune slot shares according to the saved project,
// when Logic shows that project without unsaved changes.
std::optional<Tuners::Setting> settingFromProjectFile(const std::optional<std::filesystem::path>& project,
                                                      const std::vector<Slot>& slots, int32_t pid);

// The pass's own sentences (a Logic that cannot be brought forward says
// LogicFront::unreachableMessage).
inline constexpr std::string_view otherProjectSentence =
    "Logic is showing a different project. Open this one in Logic first. Nothing was changed.";
inline constexpr std::string_view mixerNotShownSentence = "Logic's mixer could not be shown.";
inline constexpr std::string_view mixerNotReadSentence = "Logic's mixer could not be read.";

}  // namespace tavrel::LogicTuners
