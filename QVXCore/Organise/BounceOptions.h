#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class SettingsStore;
struct BounceSpec;

// The settings of Logic's Bounce Regions in Place dialog: where the audio
// goes, how many files, what happens to the source regions, six boxes and
// normalising. Each choice's raw value is its control's title in the dialog.
// Kept under the setting "bounceOptions".
struct BounceOptions {
    enum class Destination { newTrack, selectedTrack };
    enum class Files { one, perTrack, perRegion };
    enum class Source { leave, mute, remove };
    enum class Box { instrumentMultiOutputs, bypassEffects, secondLoopPass, tailInFile, tailInRegion, volumePanAutomation };

    static constexpr std::string_view settingsKey = "bounceOptions";

    Destination destination = Destination::newTrack;
    Files files = Files::one;
    Source source = Source::mute;
    // A box without an entry is off; an entry set off stays (and is stored).
    std::map<Box, bool> boxes = defaultBoxes();
    DeliverySpec::Normalize normalize = DeliverySpec::Normalize::off;

    // Tail in file and volume/pan automation on, nothing else.
    static std::map<Box, bool> defaultBoxes();

    bool isOn(Box box) const;
    void setOn(Box box, bool on);

    // Effects printed unless bypassed, automation as its box, the same
    // normalising, these options as the regions; no length, no name rule.
    BounceSpec bounceSpec() const;

    bool operator==(const BounceOptions&) const = default;

    // "New Track", "Selected Track"; "One File", "One File per Track", "One
    // File per Region"; "Leave", "Mute", "Delete"; the six box titles.
    static std::string_view rawValue(Destination value);
    static std::string_view rawValue(Files value);
    static std::string_view rawValue(Source value);
    static std::string_view rawValue(Box value);
    // Exact titles only (case and spacing count).
    static std::optional<Destination> destinationFromRawValue(std::string_view raw);
    static std::optional<Files> filesFromRawValue(std::string_view raw);
    static std::optional<Source> sourceFromRawValue(std::string_view raw);
    static std::optional<Box> boxFromRawValue(std::string_view raw);
    static const std::array<Destination, 2>& allDestinations();
    static const std::array<Files, 3>& allFiles();
    static const std::array<Source, 3>& allSources();
    static const std::array<Box, 6>& allBoxes();

    // Every key written. Reading is lenient key by key: a missing, null or
    // unreadable key takes its default. Only a value that is not an object
    // fails (nlohmann::json::type_error).
    Json::Value toJson() const;
    static BounceOptions fromJson(const Json::Value& json);
    std::string encoded() const;
    // None when the bytes are not JSON or not an object.
    static std::optional<BounceOptions> decode(std::string_view bytes);

    // The user's options under "bounceOptions"; the default value when the
    // key is absent or its value is not an object.
    static BounceOptions stored(const SettingsStore& settings);
    tavrel::Files::Status store(SettingsStore& settings) const;

    // What a read-back of the dialog found: titles of wanted choices whose
    // control shows another state (a greyed-out radio button carries
    // " (greyed out)"), titles the dialog lacks, and check boxes that differ
    // and that Logic greys out.
    struct DialogCheck {
        std::vector<std::string> wrong;
        std::vector<std::string> missing;
        std::vector<std::string> notOffered;
        bool passed() const { return wrong.empty() && missing.empty(); }
        bool operator==(const DialogCheck&) const = default;
    };

    // Setting an open dialog: a problem (one lower-case sentence ending in a
    // full stop) and no list, or no problem and the boxes Logic would not
    // let it change.
    struct DialogSetting {
        std::optional<std::string> problem;
        std::vector<std::string> notOffered;
        bool operator==(const DialogSetting&) const = default;
    };

    // Sets the dialog's radio buttons, pop-ups and boxes to these options and
    // reads it back. Never presses OK or Cancel and never touches the name
    // field; a problem leaves the dialog as far as it got, for the caller to
    // cancel.
    DialogSetting setDialog(const platform::AXElement& dialog) const;
    // Reads only the snapshots.
    DialogCheck check(const std::vector<DialogControl>& controls) const;
    // The first snapshot of that exact role whose title, else description,
    // matches the wanted title once both are trimmed, without ellipses, with
    // straight apostrophes and in lower case.
    static std::optional<DialogControl> findControl(std::string_view title, std::string_view role,
                                                    const std::vector<DialogControl>& controls);
};

void to_json(Json::Value& json, const BounceOptions& options);
void from_json(const Json::Value& json, BounceOptions& options);

}  // namespace tavrel
