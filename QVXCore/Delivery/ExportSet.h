#pragma once

#include "QVXCore/Delivery/AlternateMix.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Delivery/MixVersion.h"
#include "QVXCore/Export/ExportRunOutput.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/StemExport/StemMethod.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class SettingsStore;

// A named bundle of export settings kept for one delivery target.
struct ExportSet {
    // A random UUID, written in upper-case hyphenated form.
    using ID = NamingProfile::ID;

    struct Settings {
        ExportRun::Output output;
        StemMethod stemMethod;
        DeliverySpec stems;
        MasterSpec master;
        std::vector<AlternateMix> alternates;  // made with the master
        std::vector<MixVersion> mixVersions;   // extra versions of the mix

        bool operator==(const Settings&) const = default;

        // "stems & mix · instrumental, tv mix · 16-44.1".
        std::string summary() const;

        // Every key, always. None only when the stem spec cannot be written
        // (a tail length JSON cannot hold).
        std::optional<Json::Value> toJson() const;
        // Every key is required; a value that does not decode fails it all.
        static std::optional<Settings> fromJson(const Json::Value& json);
    };

    ID id;
    std::string name;  // unique among the user's sets, whatever the case
    DeliveryTarget target;
    Settings settings;

    bool operator==(const ExportSet&) const = default;

    std::optional<Json::Value> toJson() const;
    static std::optional<ExportSet> fromJson(const Json::Value& json);

    // The name a new set gets from the typed one: trimmed, "my deliverables"
    // when nothing is left, numbered " 2", " 3", … while taken in any case.
    static std::string uniqueName(std::string_view typed, const std::vector<ExportSet>& sets);

    // The stored list: an array of sets. One set that does not decode makes
    // the whole list unreadable.
    static std::optional<Json::Value> listToJson(const std::vector<ExportSet>& sets);
    static std::optional<std::vector<ExportSet>> listFromJson(const Json::Value& json);

    static constexpr std::string_view settingsKey = "exportSets";
    static constexpr std::string_view chosenSettingKey = "exportSetID";
    // The user's sets; none when missing or unreadable.
    static std::vector<ExportSet> stored(const SettingsStore& settings);
    static Files::Status store(SettingsStore& settings, const std::vector<ExportSet>& sets);
    // The chosen set's identifier; none when missing or unreadable.
    static std::optional<ID> storedChosenID(const SettingsStore& settings);
    // None removes the key.
    static Files::Status storeChosenID(SettingsStore& settings, const std::optional<ID>& id);
};

}  // namespace tavrel
