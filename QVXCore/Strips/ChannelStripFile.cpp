#include "QVXCore/Strips/ChannelStripFile.h"

#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavrel::ChannelStripFile {

namespace {

constexpr std::string_view blockMark = "GAMETSPP";
constexpr std::uint32_t headerMark = 0x12341234;
constexpr std::size_t headerSize = 148;
constexpr std::size_t nameField = 64;

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// Up to the first zero byte within the field, invalid UTF-8 replaced.
std::string fieldText(std::string_view record, std::size_t at) {
    if (at >= record.size()) return {};
    std::string_view field = record.substr(at, nameField);
    field = field.substr(0, std::min(field.find('\0'), field.size()));
    std::string out;
    std::size_t i = 0;
    while (i < field.size()) {
        const auto c = static_cast<unsigned char>(field[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool good = length > 0 && i + length <= field.size();
        for (std::size_t k = 1; good && k < length; ++k)
            good = (static_cast<unsigned char>(field[i + k]) & 0xC0) == 0x80;
        if (good && length > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
            std::uint32_t scalar = c & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) scalar = (scalar << 6) | (field[i + k] & 0x3F);
            static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            good = scalar >= least[length] && scalar <= 0x10FFFF && !(scalar >= 0xD800 && scalar <= 0xDFFF);
        }
        if (good) {
            out.append(field.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::expected<void, Failure> writeValues(std::string& record, const Block& found, Plugin plugin,
                                         const std::map<std::int64_t, float>& values, std::size_t base) {
    for (const auto& [index, value] : values) {
        if (index < 0 || static_cast<std::uint64_t>(index) >= found.parameters.size())
            return std::unexpected(Failure::badParameter(plugin, index));
        put32(record, base + 4 * static_cast<std::size_t>(index), std::bit_cast<std::uint32_t>(value));
    }
    return {};
}

}  // namespace

std::uint32_t rawValue(Kind kind) { return static_cast<std::uint32_t>(kind); }

std::optional<Kind> kindFromRawValue(std::uint32_t raw) {
    switch (raw) {
    case 64: return Kind::audioTrack;
    case 66: return Kind::aux;
    case 70: return Kind::master;
    case 76: return Kind::output;
    default: return std::nullopt;
    }
}

std::uint32_t rawValue(Plugin plugin) { return static_cast<std::uint32_t>(plugin); }

std::optional<Plugin> pluginFromRawValue(std::uint32_t raw) {
    for (Plugin plugin : allPlugins)
        if (rawValue(plugin) == raw) return plugin;
    return std::nullopt;
}

std::string_view displayName(Plugin plugin) {
    switch (plugin) {
    case Plugin::compressor: return "Compressor";
    case Plugin::deEsser: return "DeEsser";
    case Plugin::adaptiveLimiter: return "Adaptive Limiter";
    case Plugin::channelEQ: return "Channel EQ";
    }
    return "Compressor";
}

int parameterCount(Plugin plugin) {
    switch (plugin) {
    case Plugin::compressor: return 25;
    case Plugin::deEsser: return 6;
    case Plugin::adaptiveLimiter: return 6;
    case Plugin::channelEQ: return 44;
    }
    return 0;
}

std::string Failure::description() const {
    switch (kind) {
    case Case::noTemplate: return "No setting of Logic's own on this Mac holds " + detail + ".";
    case Case::malformed: return "Not a channel strip setting: " + detail + ".";
    case Case::badParameter:
        return fmt::format("{} has no parameter {}.", displayName(plugin.value_or(Plugin::compressor)), index);
    case Case::tooLong: return detail + " is longer than a setting's 63-byte name.";
    }
    return detail;
}

std::expected<std::vector<Record>, Failure> records(std::string_view file) {
    if (file.size() < headerSize || u32(file, 8) != headerMark) return std::unexpected(Failure::malformed("no header"));
    std::vector<Record> out;
    std::size_t offset = 0;
    for (;;) {
        const std::size_t size = u32(file, offset);
        if (size < 8 || size > file.size() - offset)
            return std::unexpected(Failure::malformed("a record overruns the file"));
        out.push_back({offset, file.substr(offset, size)});
        if (u16(file, offset + 4) == 0xFFFF) return out;
        offset += size;
        if (offset >= file.size()) return std::unexpected(Failure::malformed("no end record"));
        if (file.size() - offset < 8) return std::unexpected(Failure::malformed("a record is cut short"));
    }
}

std::optional<std::size_t> find(std::string_view pattern, std::string_view bytes) {
    if (pattern.empty() || bytes.size() < pattern.size()) return std::nullopt;
    const auto at = bytes.find(pattern);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

std::optional<Block> block(std::string_view record) {
    const auto m = find(blockMark, record);
    if (!m || *m < 12) return std::nullopt;
    if (record.size() < *m + 16) return std::nullopt;
    const std::uint64_t words = u32(record, *m - 4);
    if (words < 2) return std::nullopt;
    if (record.size() - (*m + 16) < 4 * (words - 1)) return std::nullopt;
    Block out{u32(record, *m + 8), {}, *m + 16};
    out.parameters.reserve(words - 1);
    for (std::uint64_t i = 0; i + 1 < words; ++i)
        out.parameters.push_back(std::bit_cast<float>(u32(record, out.offset + 4 * i)));
    return out;
}

std::expected<Contents, Failure> read(std::string_view file) {
    auto split = records(file);
    if (!split) return std::unexpected(split.error());
    const auto& all = *split;
    const std::string_view header = all.front().bytes;
    if (header.size() < headerSize) return std::unexpected(Failure::malformed("the header is too short"));
    const std::size_t pointers = (header.size() - headerSize) / 4;
    struct Found {
        std::uint16_t slot;
        Block block;
    };
    std::vector<Found> found;
    for (std::size_t j = 0; j < pointers; ++j) {
        const std::uint32_t pointer = u32(header, 140 + 4 * j);
        if (pointer == 0) continue;
        const auto record = std::ranges::find(all, static_cast<std::size_t>(pointer), &Record::offset);
        if (record == all.end())
            return std::unexpected(Failure::malformed(fmt::format("the header points at no record at {}", pointer)));
        auto inside = block(record->bytes);
        if (!inside) continue;
        found.push_back({u16(file, pointer + 6), std::move(*inside)});
    }
    std::ranges::stable_sort(found, {}, &Found::slot);
    Contents contents;
    contents.kind = u16(header, 4);
    if (all.size() > 1) {
        contents.name = fieldText(all[1].bytes, 16);
        contents.folder = fieldText(all[1].bytes, 80);
    }
    for (auto& each : found) contents.slots.push_back(std::move(each.block));
    return contents;
}

std::expected<std::string, Failure> build(const std::vector<Slot>& slots, Kind kind, std::string_view name,
                                          std::string_view folder, const std::map<std::uint32_t, Frame>& frames,
                                          const std::map<std::uint32_t, std::string>& slotTemplates) {
    const auto frame = frames.find(rawValue(kind));
    if (frame == frames.end()) return std::unexpected(Failure::noTemplate("a channel strip of this kind"));
    if (name.size() >= nameField) return std::unexpected(Failure::tooLong(std::string(name)));
    if (folder.size() >= nameField) return std::unexpected(Failure::tooLong(std::string(folder)));
    // Counts and offsets are 16 and 32 bits wide.
    if (slots.size() > 0xFFFF - 4) return std::unexpected(Failure::malformed("too many slots"));

    std::vector<std::string> slotRecords;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& slot = slots[i];
        const auto source = slotTemplates.find(rawValue(slot.plugin));
        const auto found = source == slotTemplates.end() ? std::nullopt : block(source->second);
        if (!found) return std::unexpected(Failure::noTemplate(std::string(displayName(slot.plugin))));
        std::string record = source->second;
        put16(record, 6, static_cast<std::uint16_t>(i));
        if (record.size() >= 15 && record[14] != '\0')
            for (std::size_t k = 14; k < record.size() && record[k] != '\0'; ++k) record[k] = '\0';
        if (auto written = writeValues(record, *found, slot.plugin, slot.values, found->offset); !written)
            return std::unexpected(written.error());
        slotRecords.push_back(std::move(record));
    }

    std::string names = frame->second.names;
    if (names.size() < 16 + 2 * nameField) names.resize(16 + 2 * nameField, '\0');
    std::fill(names.begin() + 16, names.end(), '\0');
    std::memcpy(names.data() + 16, name.data(), name.size());
    std::memcpy(names.data() + 16 + nameField, folder.data(), folder.size());

    const std::size_t n = slots.size();
    const std::string& source = frame->second.header;
    std::string header = source.substr(0, std::min<std::size_t>(140, source.size()));
    header.resize(140, '\0');
    header.append(4 * n + 8, '\0');
    const std::size_t headerLength = headerSize + 4 * n;
    put32(header, 0, static_cast<std::uint32_t>(headerLength));
    put16(header, 26, static_cast<std::uint16_t>(n + 4));
    put16(header, 30, static_cast<std::uint16_t>(n + 1));
    std::uint64_t start = headerLength + names.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (start > 0xFFFFFFFFu) return std::unexpected(Failure::malformed("the strip is too large"));
        put32(header, 140 + 4 * j, static_cast<std::uint32_t>(start));
        start += slotRecords[j].size();
    }
    if (start > 0xFFFFFFFFu) return std::unexpected(Failure::malformed("the strip is too large"));
    put32(header, 140 + 4 * n, 0);
    put32(header, 144 + 4 * n, static_cast<std::uint32_t>(headerLength));
    put32(header, 16, static_cast<std::uint32_t>(start));

    std::string out = header + names;
    for (const auto& record : slotRecords) out += record;
    out += frame->second.end;
    return out;
}

std::expected<std::string, Failure> pluginSetting(Plugin plugin, const std::map<std::int64_t, float>& values,
                                                  const std::map<std::uint32_t, std::string>& slotTemplates) {
    const auto source = slotTemplates.find(rawValue(plugin));
    const auto found = source == slotTemplates.end() ? std::nullopt : block(source->second);
    if (!found) return std::unexpected(Failure::noTemplate(std::string(displayName(plugin))));
    const std::size_t end = found->offset + 4 * found->parameters.size();
    if (found->offset < 28 || end > source->second.size())
        return std::unexpected(Failure::malformed("the block runs past its record"));
    std::string bytes = source->second.substr(found->offset - 28, end - (found->offset - 28));
    put32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
    if (auto written = writeValues(bytes, *found, plugin, values, 28); !written) return std::unexpected(written.error());
    return bytes;
}

const std::filesystem::path& factoryFolder() {
    static const std::filesystem::path folder = "/Library/Application Support/Logic/Channel Strip Settings";
    return folder;
}

namespace {

struct Wanted {
    const std::vector<Kind>& kinds;
    const std::vector<Plugin>& plugins;
    bool complete(const Templates& found) const {
        return std::ranges::all_of(kinds, [&](Kind k) { return found.frames.contains(rawValue(k)); }) &&
               std::ranges::all_of(plugins, [&](Plugin p) { return found.slots.contains(rawValue(p)); });
    }
};

void harvest(std::string_view file, const Wanted& wanted, Templates& found) {
    const auto split = records(file);
    if (!split || split->size() < 3) return;
    const auto& all = *split;
    const std::uint32_t kind = u16(file, 4);
    if (!found.frames.contains(kind) && std::ranges::find(wanted.kinds, kindFromRawValue(kind)) != wanted.kinds.end() &&
        all[1].bytes.size() == 144)
        found.frames[kind] = {std::string(all[0].bytes), std::string(all[1].bytes), std::string(all.back().bytes)};
    for (std::size_t i = 2; i + 1 < all.size(); ++i) {
        const auto inside = block(all[i].bytes);
        if (!inside || found.slots.contains(inside->plugin) || u16(all[i].bytes, 4) != 1) continue;
        const auto plugin = pluginFromRawValue(inside->plugin);
        if (!plugin || std::ranges::find(wanted.plugins, *plugin) == wanted.plugins.end()) continue;
        if (inside->parameters.size() != static_cast<std::size_t>(parameterCount(*plugin))) continue;
        found.slots[inside->plugin] = std::string(all[i].bytes);
    }
}

std::string_view preferredFile(Kind kind) {
    switch (kind) {
    case Kind::audioTrack: return "Track/08 Tools/02 Helper/PAD -10dB.cst";
    case Kind::aux: return "Bus/05 Warped/03 Textures/Ringshifted Delay.cst";
    case Kind::output: return "Output/02 Mastering/Simple Enhancer.cst";
    case Kind::master: return {};
    }
    return {};
}

std::string_view preferredFile(Plugin plugin) {
    switch (plugin) {
    case Plugin::compressor: return "Track/09 Warped/03 Textures/Phasing Tubes.cst";
    case Plugin::deEsser: return "Track/06 Voice/04 Speech/Female Radio.cst";
    case Plugin::adaptiveLimiter: return "Output/02 Mastering/Simple Enhancer.cst";
    case Plugin::channelEQ: return "Track/06 Voice/03 Male Voice/Male Rapper Vocals.cst";
    }
    return {};
}

}  // namespace

std::expected<Templates, Failure> templates(const std::filesystem::path& folder, const std::vector<Kind>& kinds,
                                            const std::vector<Plugin>& plugins) {
    namespace fs = std::filesystem;
    const Wanted wanted{kinds, plugins};
    Templates found;
    std::vector<std::string_view> preferred;
    for (Kind kind : {Kind::audioTrack, Kind::aux, Kind::output}) preferred.push_back(preferredFile(kind));
    for (Plugin plugin : plugins) preferred.push_back(preferredFile(plugin));
    std::ranges::sort(preferred);
    const auto [last, end] = std::ranges::unique(preferred);
    preferred.erase(last, end);
    for (std::string_view relative : preferred)
        if (const auto bytes = Files::read(folder / relative)) harvest(*bytes, wanted, found);

    if (!wanted.complete(found)) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), stop;
             !error && it != stop; it.increment(error)) {
            if (it->path().filename().string().starts_with('.')) {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (it->path().extension() != ".cst") continue;
            if (const auto bytes = Files::read(it->path())) harvest(*bytes, wanted, found);
            if (wanted.complete(found)) break;
        }
    }
    for (Kind kind : kinds)
        if (!found.frames.contains(rawValue(kind)))
            return std::unexpected(Failure::noTemplate(fmt::format("a channel strip of kind {:x}", rawValue(kind))));
    for (Plugin plugin : plugins)
        if (!found.slots.contains(rawValue(plugin)))
            return std::unexpected(Failure::noTemplate(
                fmt::format("{} with {} parameters", displayName(plugin), parameterCount(plugin))));
    return found;
}

}  // namespace tavrel::ChannelStripFile
