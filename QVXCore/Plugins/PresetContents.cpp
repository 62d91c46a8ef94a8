#include "QVXCore/Plugins/PresetContents.h"

#include "QVXCore/Plugins/PresetFiles.h"
#include "QVXCore/Plugins/ProjectPlugins.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <unordered_set>

namespace tavrel::PresetContents {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t slotNameLength = 10;
constexpr int triesPerPlugin = 3;

// The first bytes of a regular file, without waiting on anything else.
std::optional<std::string> head(const fs::path& file, std::size_t count) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::uint32_t> settingIdentifier(const fs::path& file) {
    const auto bytes = head(file, 24);
    if (!bytes || bytes->size() < 24 || bytes->compare(12, 8, "GAMETSPP") != 0) return std::nullopt;
    std::uint32_t identifier = 0;
    for (int i = 3; i >= 0; --i)
        identifier = (identifier << 8) | static_cast<unsigned char>((*bytes)[20 + static_cast<std::size_t>(i)]);
    return identifier;
}

bool printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

// Logic's own plug-in record at p: 02 02, a short name in 12 bytes, "GAME", four zeros, the identifier.
std::optional<std::pair<std::string, std::uint32_t>> logicRecordAt(std::string_view data, std::size_t p) {
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(data[p + offset]); };
    if (byte(0) != 2 || byte(1) != 2 || data.substr(p + 14, 4) != "GAME") return std::nullopt;
    for (std::size_t offset = 18; offset < 22; ++offset)
        if (byte(offset) != 0) return std::nullopt;
    const std::string_view field = data.substr(p + 2, 12);
    const std::size_t end = std::min(field.find('\0'), field.size());
    if (end == 0) return std::nullopt;
    for (std::size_t i = 0; i < end; ++i)
        if (!printable(static_cast<unsigned char>(field[i]))) return std::nullopt;
    for (std::size_t i = end; i < field.size(); ++i)
        if (field[i] != '\0') return std::nullopt;
    std::uint32_t identifier = byte(22) | (std::uint32_t{byte(23)} << 8);
    // A record at the very end of the file keeps only the lower half.
    if (p + 25 < data.size()) identifier |= (std::uint32_t{byte(24)} << 16) | (std::uint32_t{byte(25)} << 24);
    return std::pair{std::string(field.substr(0, end)), identifier};
}

}  // namespace

std::size_t PluginHash::operator()(const Plugin& plugin) const {
    std::size_t seed = std::hash<std::string>{}(plugin.name);
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(plugin.component.has_value());
    if (plugin.component) mix(InstalledAudioUnits::ComponentHash{}(*plugin.component));
    mix(std::hash<std::string>{}(plugin.slotName));
    return seed;
}

const std::unordered_map<std::string, std::string>& shortNames() {
    static const std::unordered_map<std::string, std::string> table{
        {"ChanEQ", "Channel EQ"},
        {"Gate", "Noise Gate"},
        {"Comp", "Compressor"},
        {"LinEQ", "Linear Phase EQ"},
        {"SilverComp", "Silver Compressor"},
        {"SilverGate", "Silver Gate"},
        {"SilverEQ", "Silver EQ"},
        {"SpaceD", "Space Designer"},
        {"DelayD", "Delay Designer"},
        {"StDelay", "Stereo Delay"},
        {"TapeDelay", "Tape Delay"},
        {"AdLimit", "Adaptive Limiter"},
        {"MultiPress", "Multipressor"},
    };
    return table;
}

std::vector<fs::path> settingsFolders() {
    return {"/Library/Application Support/Logic/Plug-In Settings",
            Places::inHome("Music/Audio Music Apps/Plug-In Settings")};
}

IdentifierIndex identifierIndex(const std::vector<fs::path>& folders) {
    IdentifierIndex index;
    for (const auto& given : folders) {
        std::error_code error;
        const fs::path folder = fs::canonical(given, error);
        if (error) continue;
        fs::directory_iterator entries(folder, error);
        if (error) continue;
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            const std::string plugin = entries->path().filename().string();
            int failed = 0;
            PresetFiles::walk(entries->path(), true, [&](const fs::directory_entry& item, const auto&) {
                if (item.path().extension() != ".pst") return PresetFiles::Walk::goOn;
                if (failed == triesPerPlugin) return PresetFiles::Walk::stop;
                const auto identifier = settingIdentifier(item.path());
                if (!identifier) {
                    ++failed;
                    return PresetFiles::Walk::goOn;
                }
                index.try_emplace(*identifier, plugin);
                return PresetFiles::Walk::stop;
            });
            if (error) break;
        }
    }
    return index;
}

std::vector<Plugin> plugins(std::string_view bytes, const IdentifierIndex& index,
                            const InstalledAudioUnits* installed) {
    std::vector<Plugin> found;
    for (std::size_t p = 0; p + 24 <= bytes.size(); ++p) {
        const auto record = logicRecordAt(bytes, p);
        if (!record) continue;
        const auto& [shortName, identifier] = *record;
        std::string name = shortName;
        const auto named = index.empty() ? index.end() : index.find(identifier);
        if (named != index.end()) {
            name = named->second;
        } else if (const auto longName = shortNames().find(shortName); longName != shortNames().end()) {
            name = longName->second;
        }
        std::string slot = Text::prefixCharacters(name, slotNameLength);
        found.push_back({std::move(name), std::nullopt, std::move(slot)});
    }
    for (auto& use : ProjectPlugins::usesInData(bytes)) {
        InstalledAudioUnits::Component component{std::move(use.type), std::move(use.subtype),
                                                 std::move(use.manufacturer)};
        const auto installedName = installed ? installed->name(component) : std::nullopt;
        std::string slot = Text::prefixCharacters(use.name, slotNameLength);
        found.push_back({installedName ? withoutMaker(*installedName) : std::move(use.name), std::move(component),
                         std::move(slot)});
    }
    std::vector<Plugin> out;
    std::unordered_set<Plugin, PluginHash> seen;
    for (auto& plugin : found)
        if (seen.insert(plugin).second) out.push_back(std::move(plugin));
    return out;
}

std::string withoutMaker(std::string_view fullName) {
    const auto separator = fullName.find(": ");
    if (separator == std::string_view::npos || separator + 2 == fullName.size()) return std::string(fullName);
    return std::string(fullName.substr(separator + 2));
}

}  // namespace tavrel::PresetContents
