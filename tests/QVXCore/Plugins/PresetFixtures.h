#pragma once

#include "TestSupport/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::test {

// Logic's preset files laid out as Logic writes them, small enough to read
// in a test: channel strips of header, names, plug-in records and end
// record; plug-in settings of one block.
struct PresetFixtures {
    static void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
    static void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    static std::string reversed(std::string_view code) { return std::string(code.rbegin(), code.rend()); }
    static std::string field(std::string_view text, std::size_t size) {
        std::string out(text.substr(0, size));
        out.resize(size, '\0');
        return out;
    }

    // How a slot names its plug-in: 02 02, a short name in 12 bytes, then for
    // Logic's own "GAME", four zeros and the identifier.
    static std::string logicPlugin(std::string_view shortName, std::uint32_t identifier) {
        std::string out = "\x02\x02" + field(shortName, 12) + "GAME" + std::string(8, '\0');
        put32(out, 22, identifier);
        return out;
    }
    // … and for an Audio Unit its maker, type and subtype codes, reversed.
    static std::string audioUnit(std::string_view name, std::string_view type, std::string_view subtype,
                                 std::string_view maker) {
        return "\x02\x02" + field(name, 12) + reversed(maker) + reversed(type) + reversed(subtype);
    }

    // A plug-in record of slot `slot`: the naming at 12, a block of `parameters` after it.
    static std::string pluginRecord(std::uint16_t slot, std::string_view naming, std::uint32_t identifier,
                                    int parameters = 2) {
        constexpr std::size_t m = 52;
        std::string record(m + 16 + 4 * static_cast<std::size_t>(parameters), '\0');
        put32(record, 0, static_cast<std::uint32_t>(record.size()));
        put16(record, 4, 1);
        put16(record, 6, slot);
        record.replace(12, naming.size(), naming);
        put32(record, m - 4, static_cast<std::uint32_t>(parameters + 1));
        record.replace(m, 8, "GAMETSPP");
        put32(record, m + 8, identifier);
        return record;
    }

    // A whole channel-strip file of the kind (64 audio track, 66 aux…) with
    // one plug-in record per naming, in slot order.
    static std::string strip(std::uint16_t kind, const std::vector<std::string>& namings,
                             std::string_view name = "Strip", std::string_view folder = "") {
        const std::size_t n = namings.size();
        std::string header(148 + 4 * n, '\0');
        put32(header, 0, static_cast<std::uint32_t>(header.size()));
        put16(header, 4, kind);
        put32(header, 8, 0x12341234);
        put16(header, 26, static_cast<std::uint16_t>(n + 4));
        put16(header, 30, static_cast<std::uint16_t>(n + 1));
        put32(header, 144 + 4 * n, static_cast<std::uint32_t>(header.size()));
        std::string names(144, '\0');
        put32(names, 0, 144);
        names.replace(16, 64, field(name, 64));
        names.replace(80, 64, field(folder, 64));
        std::string file = header + names;
        for (std::size_t j = 0; j < n; ++j) {
            put32(file, 140 + 4 * j, static_cast<std::uint32_t>(file.size()));
            file += pluginRecord(static_cast<std::uint16_t>(j), namings[j], 0x100 + static_cast<std::uint32_t>(j));
        }
        put32(file, 16, static_cast<std::uint32_t>(file.size()));
        std::string end(8, '\0');
        put32(end, 0, 8);
        put16(end, 4, 0xFFFF);
        return file + end;
    }

    // A plug-in setting (".pst"): the block alone, "GAMETSPP" at 12, the identifier at 20.
    static std::string pluginSetting(std::uint32_t identifier, int parameters = 2) {
        std::string bytes(28 + 4 * static_cast<std::size_t>(parameters), '\0');
        put32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
        put32(bytes, 8, static_cast<std::uint32_t>(parameters + 1));
        bytes.replace(12, 8, "GAMETSPP");
        put32(bytes, 20, identifier);
        return bytes;
    }

    static void write(const std::filesystem::path& file, std::string_view bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

// A folder of the test's own under the temporary home, empty at the start.
inline std::filesystem::path freshFolder(const std::filesystem::path& relative) {
    const auto folder = testHome() / relative;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace tavrel::test
