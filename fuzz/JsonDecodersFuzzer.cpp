// The JSON that services and users hand us. The first byte picks the reader:
//   k  a question-service reply        d  the DAW name table
//   p  a naming-profile import         s  a stored delivery spec
//   m  a stored master spec            r  the remote-script manifest
//   c  the Logic command map           l  a stored loudness reading
//   x  stored Remove Silence settings
// (any other byte picks by its value). Decoding gives a value or none, never
// a crash, and what decodes writes back as JSON that decodes to the same.

#include "FuzzCheck.h"
#include "QVXCore/Cleanup/LogicPlan.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Logic/LogicCommandMap.h"
#include "QVXCore/Master/Loudness.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/Naming/Kestrix.h"
#include "QVXCore/Naming/ProfileStore.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using tavrel::fuzz::check;
namespace fs = std::filesystem;

fs::path profileFolder;
std::unique_ptr<tavrel::ProfileStore> profiles;

void kestrixReply(std::string_view json) {
    namespace Kestrix = tavrel::Kestrix;
    static const tavrel::Json::Value asked = [] {
        const Kestrix::Questions questions{
            {"drums", Kestrix::Question::noul("Is it drums?")},
            {"role", Kestrix::Question::choice("Which role?", {{"bass", std::nullopt}, {"lead", "the tune"}})},
            {"energy", Kestrix::Question::score("How loud?", {"quiet", "loud"})},
        };
        tavrel::Json::Value object = tavrel::Json::Value::object();
        for (const auto& [name, question] : questions) object[name] = Kestrix::encodeQuestion(question);
        return object;
    }();
    (void)Kestrix::decodeReply(json);
    if (const auto reply = Kestrix::decodeReply(json, &asked)) {
        for (const auto& [name, answer] : reply->answers) check(asked.contains(name));
        (void)reply->dollars();
    }
    if (const auto body = tavrel::Json::parse(json)) (void)Kestrix::errorMessage(*body);
}

void dawNames(std::string_view json) {
    const auto names = tavrel::DAWNames::decode(json);
    if (!names) return;
    for (const auto kind : tavrel::allDAWKinds)
        (void)names->standing(kind);
    check(names->proToolsMainOutputs().size() <= 40);
    check(names->liveMIDITabs().size() <= 40);
    check(names->stackCreateButtonTitles().size() <= 40);
}

void profileImport(std::string_view json) {
    const auto decoded = tavrel::NamingProfile::decode(json);
    if (decoded) check(tavrel::NamingProfile::decode(decoded->encoded()) == decoded);
    if (const auto imported = profiles->importProfile(json)) {
        check(decoded.has_value());
        check(tavrel::NamingProfile::decode(imported->encoded()) == imported);
    }
}

void deliverySpec(std::string_view json) {
    const auto spec = tavrel::DeliverySpec::decode(json);
    if (!spec) return;
    const auto encoded = spec->encoded();
    check(encoded.has_value() == std::isfinite(spec->tailSeconds));
    if (encoded) check(tavrel::DeliverySpec::decode(*encoded) == spec);
}

void masterSpec(std::string_view json) {
    const auto spec = tavrel::MasterSpec::decode(json);
    if (spec) check(tavrel::MasterSpec::decode(spec->encoded()) == spec);
}

void loudnessReading(std::string_view json) {
    const auto value = tavrel::Json::parse(json);
    if (!value) return;
    const auto reading = tavrel::LoudnessReading::fromJson(*value);
    if (!reading || std::isnan(reading->truePeak) || std::isnan(reading->samplePeak) || std::isnan(reading->seconds) ||
        (reading->integrated && std::isnan(*reading->integrated)))
        return;
    check(tavrel::LoudnessReading::fromJson(reading->toJson()) == reading);
}

void manifest(std::string_view json) { (void)tavrel::RemoteScriptInstaller::versionInManifest(json); }

void commandMap(std::string_view json) {
    namespace Map = tavrel::LogicCommandMap;
    const auto saved = Map::decode(json);
    if (!saved) return;
    const std::string once = Map::encode(*saved);
    const auto again = Map::decode(once);
    check(again.has_value() && again->logicVersion == saved->logicVersion && again->commands == saved->commands);
    check(Map::encode(*again) == once);
    (void)Map::search("bounce", saved->commands);
}

void stripSilence(std::string_view json) {
    namespace Cleanup = tavrel::Cleanup;
    const auto value = tavrel::Json::parse(json);
    if (!value) return;
    Cleanup::StripSilence read;
    std::string written;
    try {
        read = Cleanup::stripSilenceFromJson(*value);
        written = Cleanup::toJson(read).dump();  // refuses numbers JSON cannot hold
    } catch (const Cleanup::DecodeFailure&) {
        return;
    }
    const auto again = tavrel::Json::parse(written);
    check(again.has_value());
    check(Cleanup::stripSilenceFromJson(*again) == read);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = (fs::temp_directory_path() / "tavrel-json-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    profileFolder = folder;
    profiles = std::make_unique<tavrel::ProfileStore>(profileFolder);
    std::atexit([] {
        std::error_code error;
        fs::remove_all(profileFolder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto json = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
        case 'k': return kestrixReply(json), 0;
        case 'd': return dawNames(json), 0;
        case 'p': return profileImport(json), 0;
        case 's': return deliverySpec(json), 0;
        case 'm': return masterSpec(json), 0;
        case 'r': return manifest(json), 0;
        case 'c': return commandMap(json), 0;
        case 'l': return loudnessReading(json), 0;
        case 'x': return stripSilence(json), 0;
        default: break;
    }
    using Reader = void (*)(std::string_view);
    static constexpr Reader readers[] = {kestrixReply, dawNames, profileImport, deliverySpec,
                                         masterSpec, manifest, commandMap, loudnessReading, stripSilence};
    readers[data[0] % std::size(readers)](json);
    return 0;
}
