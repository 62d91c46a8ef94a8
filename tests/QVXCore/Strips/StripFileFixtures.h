#pragma once

// Channel-strip files as Logic's factory strips hold them, small enough for
// tests: frames, plug-in records, and Logic writing a saved strip.

#include "QVXCore/Strips/ChannelStripFile.h"
#include "QVXCore/Support/Files.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::test {

namespace CSF = ChannelStripFile;
using Names = std::vector<std::string>;

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A plug-in record as Logic's factory strips hold it, ending in the short
// name and identifier by which a strip's plug-ins are named.
inline std::string pluginRecord(CSF::Plugin plugin, int parameters, std::string_view shortName) {
    const auto identifier = CSF::rawValue(plugin);
    std::string record(40, '\0');
    const std::size_t m = 40;
    record.resize(m + 16 + 4 * static_cast<std::size_t>(parameters) + 8, '\0');
    put32(record, m - 4, static_cast<std::uint32_t>(parameters + 1));
    record.replace(m, 8, "GAMETSPP");
    put32(record, m + 8, identifier);
    std::string marker(26, '\0');
    marker[0] = marker[1] = 2;
    marker.replace(2, shortName.size(), shortName);
    marker.replace(14, 4, "GAME");
    put32(marker, 22, identifier);
    record += marker;
    put32(record, 0, static_cast<std::uint32_t>(record.size()));
    record[4] = 1;
    return record;
}

inline CSF::Frame frame(CSF::Kind kind) {
    CSF::Frame f{std::string(148, '\x07'), std::string(144, '\x05'), std::string(12, '\0')};
    put32(f.header, 0, 148);
    f.header[4] = static_cast<char>(CSF::rawValue(kind));
    f.header[5] = 0;
    put32(f.header, 8, 0x12341234);
    put32(f.names, 0, 144);
    put32(f.end, 0, 12);
    f.end[4] = f.end[5] = '\xFF';
    return f;
}

// Logic writing a saved strip: its stock plug-ins built into the file.
inline bool writeStrip(const std::string& path, const Names& plugins) {
    const std::map<std::uint32_t, CSF::Frame> frames{{64, frame(CSF::Kind::audioTrack)}, {66, frame(CSF::Kind::aux)}};
    const std::map<std::uint32_t, std::string> slots{{154, pluginRecord(CSF::Plugin::compressor, 25, "Comp")},
                                                     {236, pluginRecord(CSF::Plugin::channelEQ, 44, "ChanEQ")}};
    std::vector<CSF::Slot> built;
    for (const auto& name : plugins) {
        if (name == "Compressor") built.push_back({CSF::Plugin::compressor, {}});
        if (name == "Channel EQ") built.push_back({CSF::Plugin::channelEQ, {}});
    }
    const auto parent = std::filesystem::path(path).parent_path();
    const auto kind = parent.filename() == "Bus" ? CSF::Kind::aux : CSF::Kind::audioTrack;
    const auto bytes = CSF::build(built, kind, std::filesystem::path(path).stem().string(), parent.filename().string(),
                                  frames, slots);
    return bytes && Files::writeAtomically(path, *bytes).has_value();
}

// Frames for audio tracks and buses; records for the Compressor and the Channel EQ.
inline CSF::Templates stripTemplates() {
    CSF::Templates t;
    t.frames = {{64, frame(CSF::Kind::audioTrack)}, {66, frame(CSF::Kind::aux)}};
    t.slots = {{154, pluginRecord(CSF::Plugin::compressor, 25, "Comp")},
               {236, pluginRecord(CSF::Plugin::channelEQ, 44, "ChanEQ")}};
    return t;
}

}  // namespace tavrel::test
