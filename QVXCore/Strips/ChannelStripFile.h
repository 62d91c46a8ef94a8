#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Logic's channel-strip setting files (".cst") and the setting bytes of one
// stock plug-in (".pst"). New files are never made from nothing: they are
// assembled from byte templates taken from Logic's own settings.
namespace ChannelStripFile {

enum class Kind : std::uint32_t { audioTrack = 64, aux = 66, master = 70, output = 76 };
std::uint32_t rawValue(Kind kind);
std::optional<Kind> kindFromRawValue(std::uint32_t raw);

enum class Plugin : std::uint32_t { compressor = 154, deEsser = 160, adaptiveLimiter = 193, channelEQ = 236 };
inline constexpr Plugin allPlugins[] = {Plugin::compressor, Plugin::deEsser, Plugin::adaptiveLimiter,
                                        Plugin::channelEQ};
std::uint32_t rawValue(Plugin plugin);
std::optional<Plugin> pluginFromRawValue(std::uint32_t raw);
std::string_view displayName(Plugin plugin);
// The parameters a factory block must have to serve as the template.
int parameterCount(Plugin plugin);

// One stock plug-in of a strip to write; indices not given keep the
// template's value.
struct Slot {
    Plugin plugin = Plugin::compressor;
    std::map<std::int64_t, float> values;
    bool operator==(const Slot&) const = default;
};

struct Block {
    std::uint32_t plugin = 0;  // not checked against the stock plug-ins
    std::vector<float> parameters;
    std::size_t offset = 0;  // of the first parameter, from the start of its record
    bool operator==(const Block&) const = default;
};

struct Contents {
    std::uint32_t kind = 0;
    std::string name;
    std::string folder;
    std::vector<Block> slots;  // in slot order
    bool operator==(const Contents&) const = default;
};

struct Frame {
    std::string header, names, end;
    bool operator==(const Frame&) const = default;
};

struct Templates {
    std::map<std::uint32_t, Frame> frames;         // by kind identifier
    std::map<std::uint32_t, std::string> slots;    // one whole plug-in record by plug-in identifier
};

struct Failure {
    enum class Case { noTemplate, malformed, badParameter, tooLong };
    Case kind = Case::malformed;
    std::string detail;
    std::optional<Plugin> plugin;  // badParameter
    std::int64_t index = 0;        // badParameter

    static Failure noTemplate(std::string what) { return {Case::noTemplate, std::move(what), {}, 0}; }
    static Failure malformed(std::string what) { return {Case::malformed, std::move(what), {}, 0}; }
    static Failure badParameter(Plugin plugin, std::int64_t index) { return {Case::badParameter, {}, plugin, index}; }
    static Failure tooLong(std::string name) { return {Case::tooLong, std::move(name), {}, 0}; }

    std::string description() const;
    bool operator==(const Failure&) const = default;
};

struct Record {
    std::size_t offset = 0;
    std::string_view bytes;  // into the file
};

// The file's records in order, up to and including the end record.
std::expected<std::vector<Record>, Failure> records(std::string_view file);
std::expected<Contents, Failure> read(std::string_view file);
// The plug-in block in one record, or none.
std::optional<Block> block(std::string_view record);
// The first occurrence of a non-empty pattern.
std::optional<std::size_t> find(std::string_view pattern, std::string_view bytes);

std::expected<std::string, Failure> build(const std::vector<Slot>& slots, Kind kind, std::string_view name,
                                          std::string_view folder, const std::map<std::uint32_t, Frame>& frames,
                                          const std::map<std::uint32_t, std::string>& slotTemplates);
// The bytes of one plug-in setting (".pst") file.
std::expected<std::string, Failure> pluginSetting(Plugin plugin, const std::map<std::int64_t, float>& values,
                                                  const std::map<std::uint32_t, std::string>& slotTemplates);

// "/Library/Application Support/Logic/Channel Strip Settings".
const std::filesystem::path& factoryFolder();
// A frame for every kind and a record for every plug-in asked for, from the
// known factory strips first, then from any strip under the folder.
std::expected<Templates, Failure> templates(const std::filesystem::path& folder, const std::vector<Kind>& kinds,
                                            const std::vector<Plugin>& plugins);

}  // namespace ChannelStripFile
}  // namespace tavrel
