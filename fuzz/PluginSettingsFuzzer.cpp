// Plug-in settings and channel strips read from outside. The first byte
// picks the reader:
//   j  a stored parameter setting (JSON)   t  a shown value read as a number
//   a  bytes holding Audio Unit states (and the Pro Tools files made of them)
//   w  a Waves state chunk
//   p  a channel-strip file read for the plug-ins it holds
//   l  a stored preset index entry (JSON)
// any other byte: the rest is a channel-strip setting file.
// Reading gives a value or a failure, never a crash; settings and index
// entries write back as JSON that reads the same; blocks read lie inside
// their file; a strip's plug-ins come once each with short slot names.

#include "FuzzCheck.h"
#include "QVXCore/Plugins/LogicPreset.h"
#include "QVXCore/Plugins/PluginParameters.h"
#include "QVXCore/Plugins/PresetContents.h"
#include "QVXCore/Plugins/ProToolsPresets.h"
#include "QVXCore/Plugins/WavesPresets.h"
#include "QVXCore/Strips/AUPresets.h"
#include "QVXCore/Strips/ChannelStripFile.h"

#include "QVXCore/Support/Text.h"

#include <cmath>
#include <unordered_set>

namespace {

using tavrel::fuzz::check;

void setting(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    try {
        const auto read = tavrel::ParameterSetting::fromJson(*json);
        const auto* number = std::get_if<tavrel::ParameterValue::Number>(&read.value.payload);
        if (number && std::isnan(number->value)) return;
        check(tavrel::ParameterSetting::fromJson(*tavrel::Json::parse(tavrel::Json::dump(read.toJson()))) == read);
    } catch (const tavrel::ParameterDecodeFailure&) {
    }
}

void shown(std::string_view text) {
    for (int unit = 0; unit <= static_cast<int>(tavrel::ParameterUnit::ratio); ++unit)
        (void)tavrel::ParameterDisplay::number(text, static_cast<tavrel::ParameterUnit>(unit));
    (void)tavrel::PluginParameterNames::key(text);
}

void auStates(std::string_view bytes) {
    for (const auto& state : tavrel::AUPresets::states(bytes)) {
        check(state.manufacturer.size() >= 4 && state.type.size() >= 4 && state.subtype.size() >= 4);
        const auto written = tavrel::AUPresets::states(tavrel::AUPresets::presetData(state, "P"));
        check(written.size() <= 1);
        if (const auto preset = tavrel::ProToolsPresets::preset(state)) check(preset->file.size() >= 116);
    }
}

void presetContents(std::string_view bytes) {
    namespace PC = tavrel::PresetContents;
    static const tavrel::InstalledAudioUnits installed(
        tavrel::InstalledAudioUnits::Names{{{"aufx", "Syn1", "Mkr1"}, "Maker: Synth"}});
    static const PC::IdentifierIndex index{{154, "Compressor"}, {236, "Channel EQ"}};
    const auto found = PC::plugins(bytes, index, &installed);
    std::unordered_set<PC::Plugin, PC::PluginHash> seen;
    for (const auto& plugin : found) {
        check(seen.insert(plugin).second);
        check(tavrel::Text::characterCount(plugin.slotName) <= 10);
    }
}

void presetEntry(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    const auto read = tavrel::LogicPreset::fromJson(*json);
    if (!read) return;
    // Text that is not UTF-8 is written mended, so the written form is what must read back the same.
    const std::string written = tavrel::Json::dump(read->toJson());
    const auto back = tavrel::LogicPreset::fromJson(*tavrel::Json::parse(written));
    check(back.has_value() && tavrel::Json::dump(back->toJson()) == written);
}

void strip(std::string_view bytes) {
    namespace CSF = tavrel::ChannelStripFile;
    const auto records = CSF::records(bytes);
    if (records)
        for (const auto& record : *records) check(record.offset + record.bytes.size() <= bytes.size());
    (void)CSF::read(bytes);
    if (const auto found = CSF::block(bytes)) check(found->offset + 4 * found->parameters.size() <= bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
    case 'j': setting(rest); break;
    case 't': shown(rest); break;
    case 'a': auStates(rest); break;
    case 'w':
        if (const auto found = tavrel::WavesPresets::preset(rest, "P")) check(found->file.ends_with("</PresetXMLTree>\n"));
        break;
    case 'p': presetContents(rest); break;
    case 'l': presetEntry(rest); break;
    default: strip(rest); break;
    }
    return 0;
}
